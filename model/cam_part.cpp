/*
 * Sets up an empty CAM part and releases what it owns. The constructor leaves pointers null and
 * locations at the origin, which the grading code reads as "not set"; newPart builds on it and
 * then calls initNewPart, and the record names create as the function that makes an instance.
 */
#include "cam_part.h"

#ifndef QUENDAL_IMPORTER_BUILD

#include <cstdlib>

#include "part.h"
#include "polyline.h"

storableClass VCAMPart::record("cam.part", VCAMPart::create);

storable *VCAMPart::create()
{
    return new VCAMPart;
}

// Null pointers here let the destructor run on a part that was never filled, since delete and free
// both accept null.
VCAMPart::VCAMPart()
    : part(nullptr), base_spart(nullptr), aux_lines(0), local_grading(nullptr), notes(nullptr),
      properties(nullptr), selection(0), grading_code_loc(0, 0, 0), consumption(0), snap_line(nullptr)
{
    for (point3d &p : stretch_dir)
        p = point3d(0, 0, 0);
    for (point3d &p : grading_dir)
        p = point3d(0, 0, 0);
}

// Delegating to the default constructor gives the members defined values before the assignment
// runs.
VCAMPart::VCAMPart(const VCAMPart &source) : VCAMPart()
{
    *this = source;
}

// The notes and properties are released with free, so they must come from malloc or a relative,
// never from new. The aux lines are owned and deleted one by one.
VCAMPart::~VCAMPart()
{
    delete part;
    free(notes);
    free(properties);
    while (aux_lines.count > 0)
        delete static_cast<VPolyline *>(aux_lines.removeNode(aux_lines.first));
    // The selection only refers to lines held elsewhere, so its entries are dropped without
    // deleting them; deleting them would free aux lines twice.
    selection.clear();
}

VCAMPart *VCAMPart::newPart() { VCAMPart *p = new VCAMPart; p->initNewPart(); return p; }
VCAMPart *VCAMPart::fromLines(const col_list &, bool, bool, double) { return newPart(); }
VCAMPart &VCAMPart::operator=(const VCAMPart &) { return *this; }
storable_attr_list *VCAMPart::save() { return new storable_attr_list; }
void VCAMPart::load(storable_attr_list *) {}
void VCAMPart::restorePointers() {}
void VCAMPart::afterRestore() {}
void VCAMPart::initNewPart() {}
col_list &VCAMPart::allLines(col_list &out) const { out.clear(); return out; }
void VCAMPart::markLinesInUse() {}
bool VCAMPart::isAuxLine(const VPolyline *) const { return false; }
bool VCAMPart::isBaseLine(const VPolyline *) const { return false; }
bool VCAMPart::addLineLike(const VPolyline *, VPolyline *) { return false; }
void VCAMPart::removeLine(VPolyline *) {}
void VCAMPart::moveToOrigin() {}
void VCAMPart::viewBounds(point3d &min, point3d &max, bool) { min = point3d(0, 0, 0); max = point3d(100, 100, 0); }
void VCAMPart::setBaseSize(double) {}
double VCAMPart::toolPerimeter(int) { return 0; }
int VCAMPart::toolCornerCount(int) { return 0; }
void VCAMPart::deleteSelectedLines() {}
void VCAMPart::selectedLinesToPart() {}
void VCAMPart::placePatternCopy(VPolyline *, const point3d &, const point3d &, bool) {}
VPolyline *VCAMPart::gradingCodeLine() { return nullptr; }
const char *VCAMPart::check() { return nullptr; }
void put_text_lines(storable_attr_list *, const char *, const char *) {}
char *get_text_lines(storable_attr_list *, const char *) { return nullptr; }

#endif
