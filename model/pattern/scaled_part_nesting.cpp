// The operations of a graded size that build on pair nesting: the pair
// envelope and the material consumption.
#include "part.h"

#ifndef QUENDAL_IMPORTER_BUILD

#include "scaled_part_ops.h"

// Null means no outline, an outline that is open or of zero area, or no pair found. Marking the
// largest line anew can change the outline flags of this size. The caller owns the returned line.
VPolyline *VScaledPart::pairNestedOutline()
{
    VPolyline *outline = markLargestOutline();
    if (!outline || !outline->countsAsClosed() || line_area(outline) == 0)
        return nullptr;
    matrix4 first, second;
    VPolyline *pair = outline->nestPair(first, second);
    if (!pair)
        return nullptr;
    pair->flags |= LINE_CLOSED_BITS;
    pair->bridgeConcavities(20);
    pair->flags &= ~LINE_TOOL_MASK;
    pair->layer = LINE_NOT_CUTTABLE;
    return pair;
}

double VScaledPart::consumption()
{
    VPolyline *envelope = pairNestedOutline();
    if (!envelope)
        return 0;
    const char *type_name = parent ? (parent->type ? parent->type : "") : "*";
    double piece_area = area();
    double envelope_area = line_area(envelope);
    // Belongs to this method, and its area has already been read.
    delete envelope;
    return material_consumption(piece_area, envelope_area, type_name);
}

#endif
