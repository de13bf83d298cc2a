// Every drawing of Debian's librecad-data through plexon and the DXF import
// filter: each model-space entity's chains, in millimetres, match what
// python3-ezdxf reads of the same drawing (ezdxf_points.py, run once over
// all drawings) within the import's own chord tolerance.  Straight chains
// match point for point; for curves every point of ours lies on ezdxf's
// flattening and every point of that on ours, and open ones start and end
// alike.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../importers/dxf_test_support.h"
#include "dxf_filter.h"
#include "dxfxml_names.h"
#include "prefs.h"
#include "shell.h"

using namespace dxf_test;

namespace {

// The tree searched for drawings. When it is missing, the search finds nothing and the test is
// skipped rather than failed.
const char *kLibrary = "/usr/share/librecad";

// One chain as ezdxf gives it, still in the drawing's own units; compare() scales the points and
// the tolerance by the same factor. A tolerance of 0 marks a straight chain, which must match
// point for point, and a larger one marks a flattened curve.
struct ref_chain {
    double tolerance = 0;
    std::vector<point3d> points;
};
// One model-space entity as ezdxf reads it, in document order: its chains,
// or none when the import leaves its kind out.
struct ref_entity {
    // The handle pairs this entity with ours when our reading has handles; the type must agree in
    // either case.
    std::string handle, type;
    bool left_out = false;
    std::vector<ref_chain> chains;
};
// What ezdxf says of one drawing. Units stay 0 when no units line came, which the test takes as a
// factor of 1; a non-empty error takes the drawing out of the comparison.
struct ref_drawing {
    double units = 0;
    std::string error;
    std::vector<ref_entity> entities;
};

// Parses the script's line-based output, where each line belongs to the latest "drawing" line and
// each chain to the latest entity. For example "chain 0 2 0 0 0 10 0 0" is a straight chain of two
// points, from the origin to x = 10. A file that cannot be opened gives an empty map, so every
// drawing then fails as having no reading.
std::map<std::string, ref_drawing> read_reference(const std::string &file)
{
    std::map<std::string, ref_drawing> out;
    std::ifstream in(file);
    std::string line;
    ref_drawing *current = nullptr;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        if (what == "drawing") {
            // The path is the rest of the line after the 8 characters of "drawing ", not a single
            // word, so that paths with spaces stay whole. It must equal the path in our list,
            // since the test looks drawings up by it.
            current = &out[line.substr(8)];
        } else if (!current) {
            continue;
        } else if (what == "units") {
            words >> current->units;
        } else if (what == "error") {
            // An error line without text still has to leave a non-empty string, because emptiness
            // is what tells a drawing that was read from one that was not.
            current->error = line.size() > 6 ? line.substr(6) : "?";
        } else if (what == "entity" || what == "skip") {
            ref_entity e;
            words >> e.handle >> e.type;
            e.left_out = what == "skip";
            current->entities.push_back(e);
        } else if (what == "chain" && !current->entities.empty()) {
            ref_chain c;
            size_t n = 0;
            words >> c.tolerance >> n;
            for (size_t i = 0; i < n; ++i) {
                point3d p;
                words >> p.x >> p.y >> p.z;
                c.points.push_back(p);
            }
            current->entities.back().chains.push_back(c);
        }
    }
    return out;
}

double distance3d(const point3d &a, const point3d &b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Projects p onto the line through a and b and clamps the foot to the segment. With a = (0, 0), b
// = (10, 0) and p = (13, 4), t is 130 / 100 = 1.3, clamped to 1, and the distance is 5, measured
// from b.
double to_segment(const point3d &p, const point3d &a, const point3d &b)
{
    point3d ab = b - a, ap = p - a;
    double len = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
    // len is the squared length. A segment of no length would divide by zero, so t = 0 measures
    // from a instead.
    double t = len > 0 ? (ap.x * ab.x + ap.y * ab.y + ap.z * ab.z) / len : 0;
    t = std::max(0.0, std::min(1.0, t));
    return distance3d(p, a + t * ab);
}

// The largest distance of a point of a from the polyline b.  Both run the
// same way, so the search walks along b; only a point found farther than
// limit looks at the whole of b.
double farthest(const std::vector<point3d> &a, const std::vector<point3d> &b, double limit)
{
    // A single point has no segments to walk, so distances are taken to the point itself. b must
    // not be empty, or the segment count below would wrap round; compare() returns before calling
    // with an empty chain.
    if (b.size() == 1) {
        double worst = 0;
        for (const point3d &p : a)
            worst = std::max(worst, distance3d(p, b[0]));
        return worst;
    }
    // The result is exact only where it matters: a point within limit may report a segment that is
    // not the nearest, but a point beyond limit has been measured against all of b. A caller can
    // therefore rely on the comparison with limit, not on smaller values.
    const size_t segments = b.size() - 1;
    size_t j = 0;
    double worst = 0;
    for (const point3d &p : a) {
        double best = HUGE_VAL;
        size_t at = j;
        // Looks at up to 64 segments from the last match onward, which keeps long curves from
        // costing every point times every segment. Starting at j again, not after it, lets several
        // points fall on one segment.
        for (size_t k = j; k < segments && k < j + 64; ++k) {
            double d = to_segment(p, b[k], b[k + 1]);
            if (d < best) {
                best = d;
                at = k;
            }
        }
        // Written as a negation so that a distance still at HUGE_VAL or not comparable also leads
        // to the full search. That search may move j backwards, as when a closed curve starts at
        // another place in a than in b.
        if (!(best <= limit))
            for (size_t k = 0; k < segments; ++k) {
                double d = to_segment(p, b[k], b[k + 1]);
                if (d < best) {
                    best = d;
                    at = k;
                }
            }
        j = at;
        worst = std::max(worst, best);
    }
    return worst;
}

// The largest absolute coordinate, but at least 1, so that the rounding allowance derived from it
// never shrinks to 0 for a drawing close to the origin.
double extent(const std::vector<point3d> &points)
{
    double m = 1;
    for (const point3d &p : points)
        m = std::max({m, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    return m;
}

// Empty when our chain matches ezdxf's, else what differs.
std::string compare(const std::vector<point3d> &ours, const ref_chain &theirs, double factor)
{
    std::vector<point3d> want;
    for (const point3d &p : theirs.points)
        want.push_back(point3d(p.x * factor, p.y * factor, p.z * factor));
    // The rounding allowance grows with the coordinates: for values up to 5000 mm it is 0.000005
    // mm. It is taken from the scaled points, since ours are already in millimetres.
    const double eps = 1e-9 * extent(want);
    const double tolerance = theirs.tolerance * factor + eps;
    std::ostringstream why;
    if (ours.empty() || want.empty())
        return "no points";
    // The exact comparison with 0 is deliberate: the value is a marker for straight chains, and is
    // tested before scaling or eps can alter it.
    if (theirs.tolerance == 0) {
        if (ours.size() != want.size()) {
            why << ours.size() << " points, ezdxf " << want.size();
            return why.str();
        }
        for (size_t i = 0; i < ours.size(); ++i)
            if (distance3d(ours[i], want[i]) > eps) {
                why << "point " << i << " (" << ours[i].x << ", " << ours[i].y << ", " << ours[i].z << "), ezdxf ("
                    << want[i].x << ", " << want[i].y << ", " << want[i].z << ")";
                return why.str();
            }
        return "";
    }
    // Curves start and end alike; a closed one (a polyline with a bulge
    // on its closing segment starts on that arc) may start anywhere.
    const double ends = std::max(eps, theirs.tolerance * factor / 10);
    // Both chains have to be closed for the end check to be dropped; if just one closes, the ends
    // are still compared.
    const bool closed = distance3d(ours.front(), ours.back()) <= ends && distance3d(want.front(), want.back()) <= ends;
    if (!closed &&
        (distance3d(ours.front(), want.front()) > ends || distance3d(ours.back(), want.back()) > ends)) {
        why << "ends (" << ours.front().x << ", " << ours.front().y << ") .. (" << ours.back().x << ", "
            << ours.back().y << "), ezdxf (" << want.front().x << ", " << want.front().y << ") .. ("
            << want.back().x << ", " << want.back().y << ")";
        return why.str();
    }
    // Both directions are needed. If ours covered only half of the curve, each of our points would
    // still lie on ezdxf's and off would be small; missed is what shows the other half.
    double off = farthest(ours, want, tolerance);
    double missed = farthest(want, ours, tolerance);
    if (off > tolerance || missed > tolerance) {
        why << ours.size() << " points " << off << " off ezdxf's curve, which lies up to " << missed
            << " from ours; tolerance " << tolerance;
        return why.str();
    }
    return "";
}

// Copies the value and frees libxml2's own string, which xmlGetProp leaves to its caller. A
// missing attribute and an empty one both come back as "".
std::string attribute(xmlNodePtr e, const char *name)
{
    xmlChar *text = xmlGetProp(e, reinterpret_cast<const xmlChar *>(name));
    if (!text)
        return "";
    std::string value = reinterpret_cast<const char *>(text);
    xmlFree(text);
    return value;
}

// What we read of one entity element: its type, handle and chains in
// millimetres.
struct our_entity {
    std::string type, handle;
    std::vector<std::vector<point3d>> chains;
};
// The order of the fields matters: import_drawings fills this struct by position for a drawing
// whose result did not arrive.
struct our_drawing {
    std::string error;
    double factor = 1;
    bool read_lines = false;  // readLines gave a list
    std::vector<our_entity> entities;
};

// Takes over the list: each array is removed and deleted as it is copied, then the list itself, so
// the caller must not use it afterwards. A null list gives no chains.
std::vector<std::vector<point3d>> chains_of(col_list *list, double factor)
{
    std::vector<std::vector<point3d>> out;
    if (!list)
        return out;
    while (list->count) {
        point3d_array *c = static_cast<point3d_array *>(list->removeNode(list->first));
        std::vector<point3d> points;
        for (int i = 0; i < c->count; ++i)
            points.push_back(point3d(c->points[i].x * factor, c->points[i].y * factor, c->points[i].z * factor));
        out.push_back(points);
        delete c;
    }
    delete list;
    return out;
}

// The drawing through plexon and the filter: every ENTITIES element read as
// the filter reads it, in the document's units times the filter's factor.
our_drawing import_drawing(const std::string &path)
{
    our_drawing out;
    // A filter with an error is left at once, before its document is touched; the result then
    // keeps read_lines false and a factor of 1.
    VDXFFilter filter(path.c_str());
    if (filter.error) {
        out.error = filter.error_text;
        return out;
    }
    col_list *all = filter.readLines(DXF_ENTITIES_SECTION, nullptr, nullptr, nullptr, 0, false, false);
    out.read_lines = all != nullptr;
    // Only whether a list came back is of interest here, so this call serves to free it. The
    // chains that are compared come from the entity-by-entity reading below.
    chains_of(all, 1);
    out.factor = dxf_units_factor(0, filter.document);
    dxf_for_each_entity(filter.document, [&](xmlNodePtr e) {
        our_entity entity;
        entity.type = dxfxml::dxfxml_type_name(reinterpret_cast<const char *>(e->name));
        // Upper case, to compare equal to the type names in the reference.
        std::transform(entity.type.begin(), entity.type.end(), entity.type.begin(), ::toupper);
        entity.handle = attribute(e, "entity-handle");
        // Keeps what stands before the first comma, so "1A,2B" becomes "1A"; without a comma, find
        // gives npos and the whole text stays.
        entity.handle = entity.handle.substr(0, entity.handle.find(','));
        entity.chains = chains_of(dxf_read_entity(filter.document->context, e, false), out.factor);
        out.entities.push_back(entity);
    });
    return out;
}

// Our readings written to a file and read back: the drawings are read by
// four processes at a time.
void write_drawings(const std::string &file, const std::vector<our_drawing> &drawings)
{
    std::ofstream out(file);
    // Seventeen significant digits bring a double back unchanged, so the trip through the file
    // adds no error to a comparison as fine as eps.
    out.precision(17);
    for (const our_drawing &d : drawings) {
        // The fields are read back with >>, which skips blanks, so an empty one would shift all
        // that follow; "-" stands in for it. Of an error only the fact is passed on, as its text
        // may hold several words.
        out << "drawing " << d.factor << " " << d.read_lines << " " << d.entities.size() << " "
            << (d.error.empty() ? "-" : "error") << "\n";
        for (const our_entity &e : d.entities) {
            out << e.type << " " << (e.handle.empty() ? "-" : e.handle) << " " << e.chains.size() << "\n";
            for (const auto &c : e.chains) {
                out << c.size();
                for (const point3d &p : c)
                    out << " " << p.x << " " << p.y << " " << p.z;
                out << "\n";
            }
        }
    }
}

// The counterpart of write_drawings; the fields have to be read in the order they are written
// there. A file that is missing gives no drawings, and the checks of the stream end the loops when
// one breaks off early.
std::vector<our_drawing> read_drawings(const std::string &file)
{
    std::vector<our_drawing> out;
    std::ifstream in(file);
    std::string word, error;
    size_t entities = 0;
    while (in >> word) {
        our_drawing d;
        in >> d.factor >> d.read_lines >> entities >> error;
        if (error != "-")
            d.error = error;
        for (size_t i = 0; i < entities && in; ++i) {
            our_entity e;
            size_t chains = 0;
            in >> e.type >> e.handle >> chains;
            if (e.handle == "-")
                e.handle.clear();
            for (size_t k = 0; k < chains && in; ++k) {
                size_t n = 0;
                in >> n;
                std::vector<point3d> c(n);
                for (point3d &p : c)
                    in >> p.x >> p.y >> p.z;
                e.chains.push_back(c);
            }
            d.entities.push_back(e);
        }
        out.push_back(d);
    }
    return out;
}

// Every drawing through import_drawing, by four processes, in order.
std::vector<our_drawing> import_drawings(const std::vector<std::string> &drawings, const Folder &folder)
{
    const size_t workers = 4;
    std::vector<pid_t> pids;
    // Worker w takes drawings w, w + 4, w + 8 and so on. The results come back through files
    // because a child's memory is its own after fork.
    for (size_t w = 0; w < workers; ++w) {
        pid_t pid = fork();
        if (pid == 0) {
            std::vector<our_drawing> mine;
            for (size_t i = w; i < drawings.size(); i += workers)
                mine.push_back(import_drawing(drawings[i]));
            write_drawings(folder.file("ours." + std::to_string(w)), mine);
            // Ends the child here, without returning into the test or running the exit handlers
            // inherited from the parent. The output file is already closed, since write_drawings
            // has returned.
            _exit(0);
        }
        pids.push_back(pid);
    }
    std::vector<std::vector<our_drawing>> parts;
    for (size_t w = 0; w < workers; ++w) {
        int status = 0;
        // The wait must come before the read, or the file could still be incomplete. Waiting for
        // this very pid also leaves the python child, started earlier by the test, to be collected
        // there.
        waitpid(pids[w], &status, 0);
        parts.push_back(read_drawings(folder.file("ours." + std::to_string(w))));
    }
    std::vector<our_drawing> out;
    // Undoes the dealing out: drawing 6 is at place 6 / 4 = 1 in the results of worker 6 % 4 = 2.
    // If a worker ended without its file, its drawings get an error, so they fail by name instead
    // of shifting the others.
    for (size_t i = 0; i < drawings.size(); ++i) {
        const std::vector<our_drawing> &part = parts[i % workers];
        out.push_back(i / workers < part.size() ? part[i / workers] : our_drawing{"not read", 1, false, {}});
    }
    return out;
}

TEST(LibrecadDrawings, EveryEntityMatchesEzdxf)
{
    std::vector<std::string> drawings;
    std::error_code ec;
    // The error_code forms keep a missing or unreadable directory from throwing; the loop just
    // ends.
    for (auto it = std::filesystem::recursive_directory_iterator(kLibrary, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::string path = it->path().string();
        if (it->is_regular_file() && path.size() > 4 && path.compare(path.size() - 4, 4, ".dxf") == 0)
            drawings.push_back(path);
    }
    if (drawings.empty())
        GTEST_SKIP() << "librecad-data is not installed";
    // Directory order is unspecified; sorting gives the same order of drawings, and of failure
    // messages, on each run.
    std::sort(drawings.begin(), drawings.end());

    // ezdxf reads the drawings while we do.
    Folder folder;
    std::string list;
    for (const std::string &d : drawings)
        list += d + "\n";
    const std::string reference = folder.file("ezdxf.txt");
    const std::string script = std::string(QUENDAL_SOURCE_DIR) + "/tests/output/ezdxf_points.py";
    const std::string list_file = folder.write("drawings.txt", list);
    const std::string errors = folder.file("ezdxf.err");
    pid_t python = fork();
    if (python == 0) {
        // The script's error output goes to a file so that the skip message can quote it; its
        // standard output is discarded.
        int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        execl("/usr/bin/python3", "python3", script.c_str(), reference.c_str(), list_file.c_str(),
              static_cast<char *>(nullptr));
        // Reached only when execl fails, for instance without /usr/bin/python3. The status is not
        // 0, so the parent skips the test.
        _exit(127);
    }
    ASSERT_GT(python, 0);

    std::string saved_cmd = prefs->plexon_cmd;
    // Has to be set before import_drawings forks, as the workers inherit the preferences as they
    // are at that moment. The old command is put back for other tests in this process.
    prefs->plexon_cmd = std::string(QUENDAL_STAGE_DIR) + "/bin/plexon";
    std::vector<our_drawing> ours = import_drawings(drawings, folder);
    prefs->plexon_cmd = saved_cmd;

    int status = 0;
    waitpid(python, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        GTEST_SKIP() << "python3-ezdxf does not run: " << std::ifstream(errors).rdbuf();
    std::map<std::string, ref_drawing> ref = read_reference(reference);

    size_t compared = 0, entities = 0, chains = 0, unread_by_ezdxf = 0, failures = 0;
    std::map<std::string, size_t> kinds, left_out;
    // Every failure is counted but only the first 30 are printed; the check of the count after the
    // loop covers the rest.
    auto fail = [&](const std::string &path, const std::string &what) {
        if (++failures <= 30)
            ADD_FAILURE() << path << ": " << what;
    };
    for (size_t d = 0; d < drawings.size(); ++d) {
        const std::string &path = drawings[d];
        const our_drawing &got = ours[d];
        if (!got.error.empty() || !got.read_lines) {
            fail(path, "the filter does not read it: " + got.error);
            continue;
        }
        auto found = ref.find(path);
        if (found == ref.end()) {
            fail(path, "no ezdxf reading");
            continue;
        }
        const ref_drawing &r = found->second;
        if (!r.error.empty()) {
            ++unread_by_ezdxf;
            continue;
        }
        ++compared;
        // Both are millimetres per drawing unit. Where ezdxf reports no units (0), a factor of 1
        // is expected.
        if (got.factor != (r.units > 0 ? r.units : 1))
            fail(path, "units: " + std::to_string(got.factor) + ", ezdxf " + std::to_string(r.units));

        // Entities by handle; a drawing without handles (R12) in order.
        std::map<std::string, const our_entity *> by_handle;
        for (const our_entity &e : got.entities)
            if (!e.handle.empty())
                by_handle[e.handle] = &e;
        for (size_t i = 0; i < r.entities.size(); ++i) {
            const ref_entity &want = r.entities[i];
            const our_entity *e = nullptr;
            // One handle among our entities is enough to match the whole drawing by handle;
            // position is used only when none has one.
            if (!by_handle.empty()) {
                auto h = by_handle.find(want.handle);
                e = h == by_handle.end() ? nullptr : h->second;
            } else if (i < got.entities.size()) {
                e = &got.entities[i];
            }
            const std::string name = want.type + " " + want.handle;
            if (!e || e->type != want.type) {
                fail(path, name + " is not in the converted document");
                continue;
            }
            // A kind that is left out must still be present in the converted document, checked
            // above, but has to give no chains.
            if (want.left_out) {
                ++left_out[want.type];
                if (!e->chains.empty())
                    fail(path, name + " gives chains, its kind is left out");
                continue;
            }
            ++entities;
            ++kinds[want.type];
            chains += e->chains.size();
            std::string why;
            if (e->chains.size() != want.chains.size())
                why = std::to_string(e->chains.size()) + " chains, ezdxf " + std::to_string(want.chains.size());
            // Runs only when the chain counts agree, since why is otherwise set already; that
            // keeps want.chains[k] in range. It stops at the first chain that differs.
            for (size_t k = 0; k < e->chains.size() && why.empty(); ++k) {
                why = compare(e->chains[k], want.chains[k], got.factor);
                if (!why.empty())
                    why = "chain " + std::to_string(k) + ": " + why;
            }
            if (!why.empty())
                fail(path, name + ": " + why);
        }
    }
    EXPECT_EQ(failures, 0u);
    std::ostringstream summary;
    summary << drawings.size() << " drawings read, " << compared << " compared with ezdxf (" << unread_by_ezdxf
            << " ezdxf does not read); " << entities << " entities, " << chains << " chains:";
    for (const auto &k : kinds)
        summary << " " << k.first << " " << k.second;
    summary << "; left out:";
    for (const auto &k : left_out)
        summary << " " << k.first << " " << k.second;
    std::cout << summary.str() << "\n";
    RecordProperty("summary", summary.str());
    // Without this the test would pass having compared nothing, if ezdxf reported an error for
    // each drawing.
    EXPECT_GT(compared, 0u);
}

}  // namespace
