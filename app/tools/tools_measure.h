// Tools that work with points placed on the canvas:
// - VOrientationEventHandler drags the current part's nesting (stretch)
//   direction handles or its grading-axis handles; each drag that moves a
//   handle is one undo step;
// - VMirrorEventHandler takes an axis from two clicks and adds mirrored
//   copies of the lines picked with each further click ("Mirror");
// - VRulerEventHandler measures between two clicks and draws a ruler;
// - VGradingEventHandler is a ruler that also shows the current part's
//   graded sizes within a range chosen with the wheel, aligned at a clicked
//   point of the base outline.
// No GL or GDK types here; the overlays are in tools_overlays.cpp.
#ifndef QUENDAL_APP_TOOLS_MEASURE_H
#define QUENDAL_APP_TOOLS_MEASURE_H

#include <vector>

#include "geometry.h"
#include "tools.h"

class VCAMGrading;
class VCAMPart;

class VOrientationEventHandler : public VEventHandler {
public:
    int handle;     // 0 origin, 1 and 2 the direction ends; -1 none
    bool nesting;   // true: the three stretch points; false: the grading axis
    bool moved;     // the drag moved a handle; no undo step yet

    explicit VOrientationEventHandler(bool nesting_mode);

    bool press(int button, int modifiers, const point3d &p) override;
    bool motion(int button, int modifiers, const point3d &p) override;
    bool release(int button, int modifiers, const point3d &p) override;
    void drawOverlay() override;

    // The handles of the part in this mode and their number (3 or 2).
    point3d *handles(VCAMPart *part) const;
    int handleCount() const { return nesting ? 3 : 2; }
    // The undo label of this mode (untranslated).
    const char *undoLabel() const;
};

// Moves the part's handles of the mode into the box of its base size
// ((0, 0)..(0, 0) without one), x and y clamped separately; records the
// mode's undo step when a handle moved.  Whether any moved.
bool clamp_direction_handles(VCAMPart *part, bool nesting);

class VMirrorEventHandler : public VEventHandler {
public:
    point3d axis_first, axis_second;

    VMirrorEventHandler();
    bool motion(int button, int modifiers, const point3d &p) override;
    bool release(int button, int modifiers, const point3d &p) override;
    void drawOverlay() override;
};

// One tick of the ruler: its distance from the first point, its length
// factor (1, 0.4 or 0.05 of the ruler's width) and whether it is red.
struct ruler_tick {
    double at;
    double factor;
    bool red;
};

// The ticks of a ruler of length g: every 0.2 mm (0.508 mm when
// length_units is 25.4), longer every 5th and 50th, red every 500th.  At
// most max_ticks + 1 ticks: a long measure keeps only its coarser ticks.
std::vector<ruler_tick> ruler_ticks(double g, double length_units, int max_ticks = 1000);

class VRulerEventHandler : public VEventHandler {
public:
    point3d first, second;

    VRulerEventHandler();
    bool motion(int button, int modifiers, const point3d &p) override;
    bool release(int button, int modifiers, const point3d &p) override;
    void drawOverlay() override;

protected:
    // The ruler's clicks with the point q.
    void rulerStep(int modifiers, const point3d &q);
};

class VGradingEventHandler : public VRulerEventHandler {
public:
    double first_size, last_size;  // range of sizes shown
    VCAMGrading *table;            // the model's size table; not owned
    point3d alignment;             // on the base outline; x DBL_MAX: none

    VGradingEventHandler();
    void reset(int new_state) override;
    bool release(int button, int modifiers, const point3d &p) override;
    void drawOverlay() override;

    // first_size and last_size clamped to the table's range.
    void clampRange();
};

#endif
