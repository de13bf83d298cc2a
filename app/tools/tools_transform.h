// The move, rotate and scale tools.  With one selected line the user first
// marks a range of its vertexes with two clicks, as with the edit-line tool
// (two clicks on one vertex: the whole line); with several selected lines
// all of them are transformed whole.  Rotate and scale then take a
// reference point with a left press; every drag transforms the real lines
// step by step (transformMatrix gives one pointer step) and records one undo
// step "Move/Rotate/Scale" at its release.  Steps (state): 0 first vertex,
// 1 last vertex, 2 reference point, 3 drag.  No GL or GDK types here; the
// overlays are in tools_overlays.cpp.
#ifndef QUENDAL_APP_TOOLS_TRANSFORM_H
#define QUENDAL_APP_TOOLS_TRANSFORM_H

#include <string>

#include "geometry.h"
#include "tools_edit.h"

class VTransfLineEventHandler : public VEditLineEventHandler {
public:
    point3d reference_point;  // centre of rotation or scaling
    point3d drag_start;       // where the current drag began
    bool moved;               // the drag changed points; no undo step yet

    explicit VTransfLineEventHandler(int cursor_type);

    bool motion(int button, int modifiers, const point3d &p) override;
    bool release(int button, int modifiers, const point3d &p) override;
    void drawOverlay() override;
    bool snapToSelectedLines() override;

    // The transformation that takes the lines from last_tool_point to q.
    virtual matrix4 transformMatrix(const point3d &q) = 0;

protected:
    // The shared motion with the point the subclass worked out.
    bool transfMotion(int button, int modifiers, const point3d &q);
    // True for a wheel step (buttons 4 and 5): its press and release change
    // nothing, neither the lines nor the tool's state.
    static bool wheelStep(int button);
    // A press's start of a step at p: with several lines selected the tool
    // goes straight to state several_lines_state (the reference point, 2,
    // or the drag, 3); button 1 takes p as the reference point in state 2
    // and as the drag's start in state 3.  Then the motion to p.
    bool pressAt(int button, int modifiers, const point3d &p, int several_lines_state);
};

class VMoveLineEventHandler : public VTransfLineEventHandler {
public:
    VMoveLineEventHandler();
    bool press(int button, int modifiers, const point3d &p) override;
    bool motion(int button, int modifiers, const point3d &p) override;
    bool release(int button, int modifiers, const point3d &p) override;
    void drawOverlay() override;
    matrix4 transformMatrix(const point3d &q) override;
};

class VRotateLineEventHandler : public VTransfLineEventHandler {
public:
    double angle;  // radians applied since the last press

    VRotateLineEventHandler();
    bool press(int button, int modifiers, const point3d &p) override;
    bool motion(int button, int modifiers, const point3d &p) override;
    void drawOverlay() override;
    matrix4 transformMatrix(const point3d &q) override;

    // "Angle = %6.2lf Deg" (translated) of the accumulated angle.
    std::string angleText() const;
};

class VScaleLineEventHandler : public VTransfLineEventHandler {
public:
    VScaleLineEventHandler();
    bool press(int button, int modifiers, const point3d &p) override;
    void drawOverlay() override;
    matrix4 transformMatrix(const point3d &q) override;
};

// The number of lines selected in current_part (0 without a part).
int selected_line_count();

#endif
