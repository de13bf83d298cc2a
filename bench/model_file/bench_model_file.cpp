// Saves a model document of 200 parts, each in 20 sizes with three lines of
// about 200 points, and reads it back as the main program does, with the
// uncompressed file timed against xmllint --noout.  Arguments: parts, sizes,
// points per line (defaults 200, 20, 200).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "bench_support.h"
#include "cam_model.h"
#include "cam_part.h"
#include "model.h"
#include "model_io.h"
#include "part.h"
#include "platform.h"
#include "polyline.h"
#include "shell.h"
#include "storable_io.h"
#include "undo.h"

namespace {

long file_size(const std::string &f)
{
    // Gives -1 if the file can't be examined.
    struct stat st;
    return stat(f.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// A closed wavy outline around (cx, cy), a round hole and an open stitch
// line, n points each, scaled by k.
VScaledPart *make_size(VPart *part, double size, int n, double cx, double cy)
{
    VScaledPart *s = new VScaledPart;
    s->size = size;
    s->parent = part;
    // Size 38 is the unscaled one, with 2 % per size: 0.84 for size 30, 1.22 for size 49.
    double k = 1 + (size - 38) * 0.02;
    std::vector<point3d> p(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double t = 2 * M_PI * i / n;
        double r = (60 + 4 * std::sin(5 * t)) * k;
        p[static_cast<size_t>(i)] = point3d(cx + 1.6 * r * std::cos(t), cy + r * std::sin(t), 0);
    }
    // p is refilled for the hole and again for the stitch line, so this relies on each VPolyline
    // keeping points of its own.
    VPolyline *outline = new VPolyline(0, n, p.data());
    outline->flags |= LINE_OUTLINE | 1;
    for (int i = 0; i < n; ++i) {
        double t = 2 * M_PI * i / n;
        // The radius is a plain 5 without k, so the hole is the same in every size.
        p[static_cast<size_t>(i)] = point3d(cx + 5 * std::cos(t), cy + 5 * std::sin(t), 0);
    }
    VPolyline *hole = new VPolyline(6, n, p.data());
    hole->flags |= 2;
    for (int i = 0; i < n; ++i) {
        // Dividing by n - 1 puts a point on both ends of the half ellipse, 160 k apart; n must be
        // above 1.
        double t = M_PI * i / (n - 1);
        p[static_cast<size_t>(i)] = point3d(cx + 80 * k * std::cos(t), cy + 40 * k * std::sin(t) - 10, 0);
    }
    VPolyline *stitch = new VPolyline(1, n, p.data());
    // Clears the closed bits, whatever the constructor set, so that the line stays open, and keeps
    // its other flags.
    stitch->flags = (stitch->flags & ~LINE_CLOSED_BITS) | 3;
    s->lines.append(outline);
    s->lines.append(hole);
    s->lines.append(stitch);
    return s;
}

}  // namespace

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), or -1.
long status_kb(const char *field)
{
    FILE *f = fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    size_t len = strlen(field);
    // The colon check makes the whole field name match, not just its beginning. atol then skips
    // the padding and stops before the unit.
    while (fgets(line, sizeof line, f))
        if (!strncmp(line, field, len) && line[len] == ':')
            kb = atol(line + len + 1);
    fclose(f);
    return kb;
}

// Starts the peak (VmHWM) afresh from the present size.
void reset_peak()
{
    FILE *f = fopen("/proc/self/clear_refs", "w");
    if (f) {
        // On Linux, writing 5 here resets the process's peak resident size. If the file can't be
        // opened the old peak stays, and the growth printed later includes the save.
        fputs("5", f);
        fclose(f);
    }
}

int main(int argc, char **argv)
{
    quendal::use_c_numbers();
    const int n_parts = argc > 1 ? atoi(argv[1]) : 200;
    const int n_sizes = argc > 2 ? atoi(argv[2]) : 20;
    const int n_points = argc > 3 ? atoi(argv[3]) : 200;
    // atoi turns text that isn't a number into 0, which is refused here. Three points is the least
    // that encloses an area.
    if (n_parts < 1 || n_sizes < 1 || n_points < 3) {
        fprintf(stderr, "usage: %s [parts [sizes [points]]]\n", argv[0]);
        return 2;
    }

    current_model = new VCAMModel;
    for (int i = 0; i < n_parts; ++i) {
        VCAMPart *cam = new VCAMPart;
        VPart *part = new VPart;
        char name[32];
        snprintf(name, sizeof name, "P%03d", i);
        part->name = strdup(name);
        part->type = strdup("Leather");
        cam->part = part;
        // Twenty parts to a row: part 45 is centred at (1250, 320). At size 49 an outline reaches
        // less than 125 sideways and 79 up, so neighbours 250 and 160 apart don't overlap with the
        // default sizes.
        double cx = (i % 20) * 250, cy = (i / 20) * 160;
        for (int k = 0; k < n_sizes; ++k) {
            VScaledPart *size = make_size(part, 30 + k, n_points, cx, cy);
            part->scaled.append(size);
            // The middle size becomes the base: size 40 of the default 30 to 49. With a single
            // size, k = 0 matches, so one is set for any accepted count.
            if (k == n_sizes / 2)
                cam->base_spart = size;
        }
        cam->stretch_dir[1] = point3d(20, 0, 0);
        cam->grading_dir[1] = point3d(20, 0, 0);
        current_model->addPart(cam);
    }

    std::string file = quendal::temp_path("bench-model.vmd");
    printf("model file benchmark: %d parts x %d sizes x 3 lines of %d points\n", n_parts, n_sizes, n_points);

    // The main program's save: undo list emptied, repair, every live object
    // with its save flag written.
    benchsupport::measure repair = benchsupport::measure_here([] {
        clear_undo_list();
        bool created = false;
        recover_lost_lines(&created);
        return true;
    });
    benchsupport::measure write = benchsupport::measure_here([&] {
        storable_libxml_file out(file.c_str());
        // Written uncompressed, so xmllint parses the same bytes as the reader and the size
        // printed is that of the plain XML.
        out.compression = 0;
        return out.write(storable_objects) != 0;
    });
    if (!write.ok) {
        fprintf(stderr, "write failed\n");
        return 1;
    }

    // The order matters: the peak is reset, then the present size taken, then the file read. The
    // saved model is still in memory and so part of the starting size, which leaves only the
    // read's own growth.
    reset_peak();
    long rss_before = status_kb("VmRSS");
    VCAMModel *read = nullptr;
    benchsupport::measure open = benchsupport::measure_here([&] {
        storable_libxml_file in(file.c_str());
        read = read_model(&in);
        // A null result or a wrong number of parts counts as a failed read.
        return read && read->cam_parts.count == n_parts;
    });
    // Taken straight after the read, before later steps can raise the peak.
    long peak = status_kb("VmHWM");
    if (!open.ok) {
        fprintf(stderr, "read failed\n");
        return 1;
    }

    benchsupport::measure lint = benchsupport::run_measured({"xmllint", "--noout", file}, "/dev/null");
    if (!lint.ok) {
        fprintf(stderr, "xmllint failed\n");
        return 1;
    }
    double save = repair.seconds + write.seconds, x = lint.seconds;
    printf("  file %.1f MB, %d objects\n", file_size(file) / 1e6, storable_objects->count);
    printf("  save (repair %.3f s included)   %7.3f s   %5.2f x xmllint\n", repair.seconds, save, save / x);
    printf("  read                            %7.3f s   %5.2f x xmllint\n", open.seconds, open.seconds / x);
    // Left out if either figure was unavailable (-1). A growth of 50,000 kB on a 25 MB file prints
    // as 50.0 MB and 2.00 x.
    if (rss_before >= 0 && peak >= 0)
        printf("  read memory: peak growth %.1f MB (%.2f x the document's %.1f MB)\n", (peak - rss_before) / 1e3,
               (peak - rss_before) * 1e3 / file_size(file), file_size(file) / 1e6);
    benchsupport::print_measure("repair before the save", repair);
    benchsupport::print_measure("write of the save", write);
    benchsupport::print_measure("read", open);
    benchsupport::print_measure("xmllint --noout", lint);

    delete read;
    delete current_model;
    // The global must not keep pointing at the deleted model.
    current_model = nullptr;
    remove(file.c_str());
    // No aim is set here: the ratios are only printed, and a non-zero status means bad arguments
    // or a failed step.
    return 0;
}
