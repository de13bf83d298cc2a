// The canvas tools.  The main canvas has at most one interactive tool, the
// current tool (current_handler).  The canvas dispatcher hands it every
// pointer and wheel event in model millimetres, already snapped; the tool
// turns them into edits, picks reported to the command that armed it
// (pick_callback), view changes or measures, and draws its own feedback (its
// overlay) over the part at every redraw.
//
// Buttons: 0 none, 1 left, 2 right, 3 middle, 4 wheel up, 5 wheel down.
// Modifiers: 0 none, 1 Shift, 2 Ctrl, 3 Shift and Ctrl.  Every event
// operation returns whether the canvas must be redrawn.  A tool cancels
// itself by setting current_handler to null; every tool does so on a middle
// button release.
//
// Each command that arms a tool builds its tool object once and keeps it for
// the whole run; being current is separate from existing.
#ifndef QUENDAL_APP_TOOLS_H
#define QUENDAL_APP_TOOLS_H

#include "point3d.h"

// The pick callback of the command that armed a tool: (button, modifiers,
// the model point, the picked object or null, index1, index2, user data).
// Each tool says when it calls it and what the object and indexes are.
typedef void (*tool_pick_callback)(int button, int modifiers, point3d *point, void *object, int index1,
                                   int index2, void *user_data);

class VEventHandler {
public:
    int state;                        // step of a multi-click tool; 0 resting
    tool_pick_callback pick_callback; // null: nobody to tell
    void *user_data;                  // handed unchanged to pick_callback
    int cursor;                       // GdkCursorType shown while current

    explicit VEventHandler(int cursor_type);
    virtual ~VEventHandler();

    // state := new_state.
    virtual void reset(int new_state);
    // "Erase last point": nothing for most tools.
    virtual void eraseLastPoint();
    // The base press is motion.
    virtual bool press(int button, int modifiers, const point3d &p);
    // The base motion remembers the button and point (last_tool_button,
    // last_tool_point) and wants no redraw.
    virtual bool motion(int button, int modifiers, const point3d &p);
    // The base release cancels the tool on the middle button, then is motion.
    virtual bool release(int button, int modifiers, const point3d &p);
    // The anchor cross, while anchor_visible is set.
    virtual void drawOverlay();
    // Whether the selected lines are line-snapping targets while this tool
    // is current.
    virtual bool snapToSelectedLines();

    VEventHandler(const VEventHandler &) = delete;
    VEventHandler &operator=(const VEventHandler &) = delete;
};

// The current tool (null: none; the next canvas event installs one).
extern VEventHandler *current_handler;
// Origin of the 15-degree direction snap and place of the anchor cross.
extern point3d anchor_point;
// The base overlay draws the anchor cross only while this is set.
extern bool anchor_visible;
// The last point and button the current tool saw (button 0 before a press).
extern point3d last_tool_point;
extern int last_tool_button;

// The point moved onto the nearest direction from anchor_point that is a
// whole multiple of 15 degrees, at the same plane distance (z 0); the point
// itself when it is within 1e-6 of the anchor.
point3d snap_direction_15deg(const point3d &p);
// An X at the point in the current colour (line width 2).
void draw_vertex_mark(const point3d &p);
// A filled arrow head at `to`, pointing from `from`, 2 long and 2 wide.
void draw_arrow_head(const point3d &from, const point3d &to);

// Reports clicked points: press sets the anchor, release calls the callback
// (object null, indexes -1) for every button but the middle one, when there
// is a current part.
class VPointerEventHandler : public VEventHandler {
public:
    VPointerEventHandler();
    bool press(int button, int modifiers, const point3d &p) override;
    bool release(int button, int modifiers, const point3d &p) override;
};

// The default tool: picks lines by click or by rectangle and keeps the
// current part's selection (plain left click replaces, Shift adds, Ctrl
// removes the one picked line; right button and wheel add); the callback,
// when set, gets the picked line.
class VSelectEventHandler : public VEventHandler {
public:
    VSelectEventHandler();
    bool press(int button, int modifiers, const point3d &p) override;
    bool motion(int button, int modifiers, const point3d &p) override;
    bool release(int button, int modifiers, const point3d &p) override;
    void drawOverlay() override;
};

// Zooms canvas_view and cancels itself.  A factor of 0 zooms to a dragged
// window; any other factor zooms in about the clicked point, the wheel
// changing the factor between 1 and 10.  state is 1 while the frame shows.
class VZoomEventHandler : public VEventHandler {
public:
    double zoom_factor;
    point3d start_point;

    explicit VZoomEventHandler(double factor = 2.0);
    bool press(int button, int modifiers, const point3d &p) override;
    bool motion(int button, int modifiers, const point3d &p) override;
    bool release(int button, int modifiers, const point3d &p) override;
    void drawOverlay() override;

    // The frame the overlay shows, corners ordered (x and y).
    void frameRect(point3d &lo, point3d &hi) const;
};

#endif
