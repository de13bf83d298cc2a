// The 3D profile generators and the five-axis profile: flat profile curves
// turned into families of cutting lines that carry heights.  Each generator
// takes a plain parameter structure (millimetres and degrees) and answers
// its new lines, so that it runs without a display; the menu handlers
// (profile_commands.cpp, five_axis_command.cpp) only read the dialogs and
// prompts into the structure and add the lines to the current part.
#ifndef QUENDAL_COMMANDS_PROFILES_H
#define QUENDAL_COMMANDS_PROFILES_H

#include <gtk/gtk.h>

#include <vector>

#include "point3d.h"

class VPolyline;

// The kept dialogs: "3D Profile" (normal, tangential and curved profiles)
// and "5 Axis 3D Profile".
extern GtkWidget *_3d_profile_dialog;
extern GtkWidget *_5d_profile_dialog;

// The most lines one profile command makes; a step that would need more is
// refused with "Invalid step !".
const int PROFILE_MAX_LINES = 100000;

// The tool every generated profile line gets.
const int PROFILE_TOOL = 3;

// What a generator answers: its new lines (owned by the caller) in the
// order they are added, whether a height crossed the Z=0 plane (its sign
// opposite to the value it was built on), and the refusal text (untranslated,
// null on success; no lines then).
struct profile_result {
    std::vector<VPolyline *> lines;
    bool crosses_zero = false;
    const char *error = nullptr;

    profile_result() = default;
    profile_result(const profile_result &) = delete;
    profile_result &operator=(const profile_result &) = delete;
    ~profile_result();
    // Hands the lines to the caller (the result forgets them).
    std::vector<VPolyline *> release();
};

// The probes of one profile: straight two-point lines across it, long
// enough to cross the whole profile (its bounding box plus 1 mm) and at least
// as far as the reach from its first point.  The crossing nearest to the
// profile's first point is answered; a probe that crosses nothing answers
// the last crossing found, and before any crossing the first point itself
// (so the height is the profile's start height).  The profile must have
// points.
class profile_probe {
public:
    profile_probe(const VPolyline *profile, double reach);
    // The crossing of a vertical probe at x = position (vertical true) or of
    // a horizontal one at y = position.
    const point3d &at(double position, bool vertical);

private:
    const VPolyline *profile_;
    point3d last_;
    point3d lo_, hi_;
};

// The values of the "3D Profile" dialog, in millimetres.
struct profile_params {
    bool horizontal = false;   // scanlines parallel to X, laid along Y
    double length = 100;       // scanline length, or the width the copies cover
    double step = 1;
    double start_z = 0;
    double end_z = 0;
    bool oblique = false;      // use end_z at the other end
    bool optimize = false;
    int side = 0;              // tool compensation: +1 left, -1 right, 0 none
};

// The normal profile: straight two-point scanlines across the profile.
void normal_profile(const VPolyline *profile, const profile_params &p, profile_result &out);
// The revolution profile: diametral 3D lines turned about the first point,
// one per angle step (degrees, 0.01 < step <= 45).
void revolution_profile(const VPolyline *profile, double angle_step, double z_offset, profile_result &out);
// The tangential profile: 3D copies of the open profile shifted step by step.
void tangential_profile(const VPolyline *profile, const profile_params &p, profile_result &out);

// The curved profile's own values.
struct curved_params {
    double step = 1;
    double start_z = 0;
    double end_z = 0;
    bool oblique = false;
    bool horizontal_tool = false;  // "90 Deg (H)"
    bool finish = false;
    double finish_step = 5;
    int side = 0;
};
// The curved profile: offset copies of the plan curve with the heights of
// the section.  The plan curve itself receives the first pass's values.
// The lines kept in the part come first, the finish path (if any) last.
void curved_profile(VPolyline *plan, const VPolyline *section, const curved_params &p, profile_result &out);
// The finish path across the passes (see profiles.cpp for its heights); a
// new line, or null when there is none.
VPolyline *curved_profile_finish_path(double step, const VPolyline *plan, const std::vector<VPolyline *> &passes);

// The convolution profile: copies of the Y profile placed along the X
// profile at its heights.
struct convolution_params {
    double step = 1;
    double z_offset = 0;
    bool optimize = false;
};
void convolution_profile(const VPolyline *x_profile, const VPolyline *y_profile, const convolution_params &p,
                         profile_result &out);

// ---- the five-axis profile ------------------------------------------------------

// The values of the "5 Axis 3D Profile" dialog (millimetres, degrees).
struct five_axis_params {
    double thickness = 3;
    double tool_length = 250;
    double tolerance = 50;
    double material_height = 100;
    double min_a = -45;
    double max_a = 45;
    double start_z = 100;
    double profile_length = 500;
    bool preview = true;
};

// What the five-axis profile makes from a left-to-right profile.
struct five_axis_result {
    std::vector<VPolyline *> scanlines;  // one per position, none when a check failed
    std::vector<VPolyline *> aux;        // preview: tool outlines, then material top and bottom
    const char *error = nullptr;         // untranslated format with one %d, or null
    int failed_scanline = 0;             // numbered from 1
    double lowest = 0, highest = 0;      // elevation range of the scanlines

    five_axis_result() = default;
    five_axis_result(const five_axis_result &) = delete;
    five_axis_result &operator=(const five_axis_result &) = delete;
    ~five_axis_result();
};

// Computes the positions, checks them and builds the scanlines and the
// preview lines.  The profile must run from left to right.
void five_axis_profile(const VPolyline *profile, const five_axis_params &p, five_axis_result &out);

// The five-axis command after its dialog: a right-to-left profile is
// reversed first; the scanlines go to the current
// part's base size, the preview lines (with preview, or after a failed
// check) and the profile to its auxiliary lines; one undo step "Norm 5Ax
// hProfile", then the failed check's or the material warning's message.
void apply_five_axis_profile(VPolyline *profile, const five_axis_params &p);

#endif
