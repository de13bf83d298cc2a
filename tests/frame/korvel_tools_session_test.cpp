// A drawing session with the real `korvel` program under Xvfb, driven by
// xdotool: the user draws a closed polyline with mouse clicks (key 1),
// selects it, drags one vertex with the point tool (key 7), rotates the
// whole line (key 4), undoes twice, redoes once, saves and closes the
// window.  The saved line must be the drawn square with the one vertex
// moved: the rotation undone, the vertex move redone exactly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "frame_support.h"
#include "session_support.h"
#include "platform.h"

using namespace frametest;
using sessiontest::korvel_run;
using sessiontest::write_model;

namespace {

// The user's pointer and keys.  The program takes its X events in order,
// one after the other, so a step needs no wait for the one before it: the
// session waits only for what leaves the program (the saved file).
class session {
public:
    explicit session(const sessiontest::korvel_run &run) : run_(run) {}

    // Runs xdotool; its standard output ("" on failure).
    std::string xdotool(const std::vector<std::string> &args) const { return run_.xdotool(args); }

    void move(int x, int y) const { xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)}); }
    // xdotool buttons: 1 left, 2 middle, 3 right.
    void click(int x, int y, int button) const
    {
        move(x, y);
        xdotool({"click", std::to_string(button)});
    }
    void drag(int x0, int y0, int x1, int y1, int button, int steps) const
    {
        move(x0, y0);
        xdotool({"mousedown", std::to_string(button)});
        for (int i = 1; i <= steps; ++i)
            move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        xdotool({"mouseup", std::to_string(button)});
    }
    void key(const char *name) const { xdotool({"key", "--window", window, name}); }

    std::string window;

private:
    const sessiontest::korvel_run &run_;
};

// The points of the only line of the saved file's only part.
std::vector<point3d> saved_line(const std::string &path, bool &closed, int &lines)
{
    std::vector<point3d> out;
    lines = 0;
    closed = false;
    sessiontest::for_each_saved_line(path, [&](VPolyline *l) {
        ++lines;
        out.assign(l->points, l->points + l->npts);
        closed = l->isClosed();
    });
    return out;
}

}  // namespace

TEST(KorvelToolsSession, DrawMoveRotateUndoRedoSave)
{
    korvel_run run;
    std::string why = run.unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;

    std::string dir = run.folder("korvel-tools-session");
    std::string model_path = dir + "/drawing.vmd";

    // The model file: one empty part, ready for drawing.
    prefs = new VPrefs;
    {
        VCAMModel *model = new VCAMModel;
        model->addPart(VCAMPart::newPart());
        ASSERT_TRUE(write_model(model, model_path));
    }

    ASSERT_TRUE(run.start(model_path));

    session s(run);
    unsigned long window = run.main_window();
    ASSERT_NE(window, 0u) << "the main window did not appear";
    s.window = std::to_string(window);
    ASSERT_TRUE(run.focus(s.window)) << "the main window did not take the focus";
    ASSERT_TRUE(run.canvas_settled()) << "the canvas was never drawn";

    int width = 0, height = 0;
    run.size(s.window, width, height);
    ASSERT_GT(width, 400);
    ASSERT_GT(height, 400);

    // A square of 160 pixels about the window's centre, in pixels: A bottom
    // left, B bottom right, C top right, D top left.
    const int cx = width / 2, cy = height / 2, h = 80;
    const int ax = cx - h, ay = cy + h, bx = cx + h, by = cy + h, qx = cx + h, qy = cy - h, dx = cx - h, dy = cy - h;

    // Draw: key 1, left clicks at the corners and back at A, right click.
    s.key("1");
    for (auto p : std::vector<std::pair<int, int>>{{ax, ay}, {bx, by}, {qx, qy}, {dx, dy}, {ax, ay}})
        s.click(p.first, p.second, 1);
    s.click(ax, ay, 3);
    // Middle click: the tool goes; a left click on the side AB selects it.
    s.click(cx, cy, 2);
    s.click(cx, ay, 1);

    // Key 7: drag vertex B with the right button (the vertex alone) by
    // (30, -20) pixels.
    s.key("7");
    s.drag(bx, by, bx + 30, by - 20, 3, 6);
    s.click(cx, cy, 2);

    // Key 4: the whole line (two clicks on A), the reference at the centre,
    // then a quarter turn dragged around it.
    s.key("4");
    s.click(ax, ay, 1);
    s.click(ax, ay, 1);
    s.click(cx, cy, 1);
    s.move(cx + 120, cy);
    s.xdotool({"mousedown", "1"});
    for (int i = 1; i <= 9; ++i) {
        double a = i * M_PI / 18;
        s.move(cx + static_cast<int>(std::lround(120 * std::cos(a))), cy - static_cast<int>(std::lround(120 * std::sin(a))));
    }
    s.xdotool({"mouseup", "1"});
    s.click(cx, cy, 2);

    // Undo twice (rotation, vertex move), redo once (vertex move), save.
    std::string unsaved = read_text(model_path);
    for (const char *k : {"d", "d", "f", "s"})
        s.key(k);
    EXPECT_TRUE(sessiontest::wait_until([&] { return read_text(model_path) != unsaved; })) << "the model was not saved";

    std::string open_windows =
        s.xdotool({"search", "--onlyvisible", "--pid", std::to_string(run.pid()), "--name", ".", "getwindowname", "%@"});
    ASSERT_TRUE(run.close_and_wait("; its windows:\n" + open_windows));
    EXPECT_TRUE(run.exited(0));

    bool closed = false;
    int line_count = 0;
    std::vector<point3d> pts = saved_line(model_path, closed, line_count);
    ASSERT_EQ(line_count, 1) << "one drawn line, no undo copy";
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_TRUE(closed);

    // The model points of the unmoved corners give the pixel scale; the
    // moved corner must be where the drag left it.
    auto by_x_then_y = [](const point3d &a, const point3d &b) { return a.x + a.y < b.x + b.y; };
    point3d A = *std::min_element(pts.begin(), pts.end(), by_x_then_y);
    point3d C = *std::max_element(pts.begin(), pts.end(), by_x_then_y);
    double scale = (C.y - A.y) / (qy > ay ? qy - ay : ay - qy);
    ASSERT_GT(scale, 0);
    const double tolerance = 1.5 * scale;
    auto has = [&](double px, double py) {
        point3d want(A.x + px * scale, A.y + py * scale, 0);
        for (const point3d &p : pts)
            if (std::hypot(p.x - want.x, p.y - want.y) < tolerance)
                return true;
        return false;
    };
    EXPECT_TRUE(has(0, 0));
    EXPECT_TRUE(has(160, 160)) << "C";
    EXPECT_TRUE(has(0, 160)) << "D";
    EXPECT_TRUE(has(190, 20)) << "B moved by (30, -20) pixels";
    EXPECT_FALSE(has(160, 0)) << "B where it was drawn";
}
