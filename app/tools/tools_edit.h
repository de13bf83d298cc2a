// The point and line editing tools.  They work on the selected lines of the
// current part:
// - VEditPointEventHandler picks the selected line nearest to the pointer
//   and its nearest vertex, and reports that vertex to its command while a
//   button is held;
// - VMovePointEventHandler drags that vertex, with a smooth fall-off over
//   the neighbouring vertices within its influence length (left button) or
//   alone (right button); the wheel changes the influence length;
// - VEditLineEventHandler marks a range of vertices with two clicks and
//   reports it (line, first index, end index).  On a closed line the range
//   may run across the line's start: while the pointer moves the tool only
//   renumbers its own indexes; the line's start is moved (with an undo step)
//   only when a second left click hands a range that needs it to the
//   tool's command.  A wheel step in the second click's place changes
//   nothing and keeps the range; the middle button cancels the tool and
//   calls no command.
// Ctrl with the left button inserts a point on the line under the pointer
// ("Autoinsert point").  The event logic uses no GL or GDK types; the
// overlays are drawn in tools_overlays.cpp.
#ifndef QUENDAL_APP_TOOLS_EDIT_H
#define QUENDAL_APP_TOOLS_EDIT_H

#include "tools.h"

class VPolyline;

// The selected line of current_part nearest to p in the plane (of equally
// near lines the first from the selection's cursor on), or null.
VPolyline *nearest_selected_line(const point3d &p);

// Records an undo step of current_part under the label, translated (nothing
// without a current model and part).
void record_tool_undo_step(const char *label);

class VEditPointEventHandler : public VEventHandler {
public:
    int vertex_index;        // the reported vertex; -1 when none
    VPolyline *picked_line;  // not owned; null when none
    VPolyline *preview;      // owned copy of the picked line, never saved

    explicit VEditPointEventHandler(int cursor_type = 2 /* GDK_ARROW */);
    ~VEditPointEventHandler() override;

    void reset(int new_state) override;
    bool press(int button, int modifiers, const point3d &p) override;
    bool motion(int button, int modifiers, const point3d &p) override;
    bool release(int button, int modifiers, const point3d &p) override;
    void drawOverlay() override;
    bool snapToSelectedLines() override;

    // Inserts a vertex on the picked line where p projects onto it and
    // records "Autoinsert point": the new vertex's index; index itself when
    // the projection is an existing vertex; -1 when nothing can be inserted.
    int autoInsertPoint(const point3d &p, int index);

protected:
    // Forgets the picked line and its preview.
    void dropPick();
    // Drops a picked line that is no longer selected in current_part;
    // whether the pick (or the absence of one) may be used.
    bool pickStillValid();
};

class VMovePointEventHandler : public VEditPointEventHandler {
public:
    double influence;    // millimetres of line on each side that follow
    int range_first;     // vertexes the fall-off reaches; -1 when unknown
    int range_last;
    bool changed;        // the drag moved a vertex and no undo step is recorded

    VMovePointEventHandler();

    bool press(int button, int modifiers, const point3d &p) override;
    bool motion(int button, int modifiers, const point3d &p) override;
    bool release(int button, int modifiers, const point3d &p) override;
    void drawOverlay() override;

    // The influence range around the vertex index (first = last = index
    // when there is no vertex).
    void computeRange();
};

class VEditLineEventHandler : public VEditPointEventHandler {
public:
    int end_index;  // range end; -1 when none.  Either end may be larger.
    // The tool's renumbering of a closed line: its index v stands for the
    // line's vertex (v - index_shift) mod the vertex count.  0 unless the
    // pointer crossed the start of a closed line in state 1.
    int index_shift;

    explicit VEditLineEventHandler(int cursor_type = 2 /* GDK_ARROW */);

    bool press(int button, int modifiers, const point3d &p) override;
    bool motion(int button, int modifiers, const point3d &p) override;
    bool release(int button, int modifiers, const point3d &p) override;
    void drawOverlay() override;

    // The line's vertex index of a tool index, and back.
    int lineIndex(int tool_index) const;
    int toolIndex(int line_index) const;
    // The number of distinct vertexes of the picked line (a repeated
    // closing point not counted); 0 without a line.
    int ringSize() const;
    // Makes the picked line's start where the tool's renumbering puts it,
    // recording "Move start point", and turns the indexes into the line's
    // own; nothing when no renumbering is pending.
    void commitRenumbering();
    // The points of the range in the tool's order (smaller index to
    // larger); false when the range is not complete or not on the line.
    bool rangePoints(int &n, point3d *&points) const;
    // Shared by the overlays: shows the range length as "Selected
    // perimeter" when it changed.
    static double shown_selected_perimeter;
};

#endif
