// The attachment tools:
// - VAttachmentEventHandler shows every attachment of the current part and,
//   on a left click on an attached vertex range, opens the attachment
//   dialog for the attachment there (attachment_tool_show);
// - VEditAttachmentDistanceEventHandler picks a slave line, then vertices
//   inside its attachments one after the other, and shows each picked
//   vertex's distance to the master (attachment_distance_show); the attach
//   distance dialog works on its fields.
// The event logic uses no GL or GDK types; the overlays are drawn in
// tools_attach_draw.cpp.
#ifndef QUENDAL_APP_TOOLS_ATTACH_H
#define QUENDAL_APP_TOOLS_ATTACH_H

#include "tools.h"

class VPolyline;
class VCAMAttachment;

// What the tools show.  The commands that arm them set these (null: show
// nothing): the attachment dialog for an attachment or none (hidden), and
// the attach distance dialog for a distance in millimetres (negative:
// hidden).
extern void (*attachment_tool_show)(VCAMAttachment *attachment);
extern void (*attachment_distance_show)(double distance);

// The first slave attachment of the line (in list order from its cursor)
// whose range holds vertex v; null when none.
VCAMAttachment *attachment_at_vertex(VPolyline *line, int v);
// Whether the attachment is still one of the current part's: the slave
// attachment of a base or aux line of current_part.  The pointer is only
// compared, never followed, before it is found.
bool attachment_in_current_part(const VCAMAttachment *attachment);
// The plane distance from slave vertex v of the attachment to its master
// line; -1 without master or slave, or when v lies outside the range or
// the slave's points.
double attachment_vertex_distance(const VCAMAttachment *attachment, int v);

class VAttachmentEventHandler : public VEventHandler {
public:
    bool highlight;              // draw the selected attachment highlighted
    VPolyline *picked_line;      // not owned
    VCAMAttachment *attachment;  // the attachment at the clicked vertex; not owned

    VAttachmentEventHandler();
    void reset(int new_state) override;
    bool release(int button, int modifiers, const point3d &p) override;
    void drawOverlay() override;
};

class VEditAttachmentDistanceEventHandler : public VAttachmentEventHandler {
public:
    int previous_vertex;  // start of the next interpolation; -1 none
    int current_vertex;   // last clicked vertex inside the attachment; -1 none
    int hovered_vertex;   // vertex under the pointer inside an attachment; -1 none

    VEditAttachmentDistanceEventHandler();
    void reset(int new_state) override;
    bool motion(int button, int modifiers, const point3d &p) override;
    bool release(int button, int modifiers, const point3d &p) override;
    void drawOverlay() override;
};

#endif
