// Writes and reads back a document of 100,000 objects with ten attributes
// each, plain and compressed, and compares with xmllint's parse of the plain
// file.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "bench_support.h"
#include "platform.h"
#include "storable_io.h"

namespace {

// Builds a linked chain of objects in memory, then for each compression level times writing them
// all and reading them back in this same process. The class supplies the attributes: save() puts
// them into a list, load() takes them out again, and restorePointers() then deals with the link. A
// failed write or read ends the program with status 1, so the closing xmllint run has a complete
// plain file to parse.
class BenchItem : public storable {
public:
    static storableClass record;
    static storable *create() { return new BenchItem; }
    int a = 0, b = 0;
    double c = 0, d = 0;
    bool e = false;
    std::string name, note;
    point3d p, q;
    BenchItem *link = nullptr;

    storableClass *classRecord() override { return &record; }
    storable_attr_list *save() override
    {
        storable_attr_list *l = new storable_attr_list;
        l->addInt("a", a);
        l->addInt("b", b);
        l->addDouble("c", c);
        l->addDouble("d", d);
        l->addBool("e", e);
        l->addString("name", name.c_str());
        l->addString("note", note.c_str());
        l->addPoint3d("p", p);
        l->addPoint3d("q", q);
        l->addPointer("link", link);
        return l;
    }
    // Keys and types mirror save(), so an attribute added to one has to be added to the other.
    void load(storable_attr_list *l) override
    {
        l->getInt("a", a);
        l->getInt("b", b);
        l->getDouble("c", c);
        l->getDouble("d", d);
        l->getBool("e", e);
        l->getString("name", name);
        l->getString("note", note);
        l->getPoint3d("p", p);
        l->getPoint3d("q", q);
        l->getPointer("link", &link);
    }
    // Takes the address of link, so that the pointer load() filled in can be replaced in place.
    void restorePointers() override { storable::resolvePointer(&link); }
};
storableClass BenchItem::record("bench.item", BenchItem::create);

long file_size(const std::string &f)
{
    struct stat st;
    return stat(f.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

}  // namespace

int main(int argc, char **argv)
{
    // atoi gives 0 for text that is not a number, and then the list stays empty.
    const int n = argc > 1 ? atoi(argv[1]) : 100000;
    col_list items(0);
    BenchItem *prev = nullptr;
    for (int i = 0; i < n; ++i) {
        BenchItem *it = new BenchItem;
        it->a = i;
        it->b = i * 7;
        it->c = i * 0.25;
        it->d = -i / 3.0;
        it->e = i % 2;
        it->name = "part " + std::to_string(i);
        // The line break, < and & make the writer handle characters that XML treats specially.
        it->note = "line one\nline <two> & three";
        it->p = point3d(i, i * 2, 0);
        it->q = point3d(-i, 0.5, 0.1);
        // Each object points to the one made before it, so item 5 links to item 4 and item 0 keeps
        // a null link.
        it->link = prev;
        prev = it;
        items.append(it);
    }
    std::string plain = quendal::temp_path("bench-plain.xml");
    std::string packed = quendal::temp_path("bench-packed.vmd");

    printf("persistence benchmark: %d objects, 10 attributes each\n", n);
    for (int level : {0, 6}) {
        const std::string &file = level ? packed : plain;
        // The peak memory reported is the process's high-water mark so far, including the items
        // themselves, so later figures can't drop below earlier ones.
        benchsupport::measure w = benchsupport::measure_here([&] {
            storable_libxml_file out(file.c_str());
            out.compression = level;
            return out.write(&items) != 0;
        });
        if (!w.ok) {
            fprintf(stderr, "write failed\n");
            return 1;
        }
        // Declared outside the timed step so that the objects outlive it and deleting them isn't
        // counted as reading.
        std::unique_ptr<storable_libxml_file> in;
        benchsupport::measure r = benchsupport::measure_here([&] {
            in = std::make_unique<storable_libxml_file>(file.c_str());
            // Success means that exactly n objects came back; their attribute values are not
            // compared.
            return in->read(1) && in->objects_read.count == n;
        });
        if (!r.ok) {
            fprintf(stderr, "read failed\n");
            return 1;
        }
        in->deleteReadObjects();
        printf("  %-10s size %8.1f MB\n", level ? "gzip 6" : "plain", file_size(file) / 1e6);
        benchsupport::print_measure(level ? "write, gzip 6" : "write, plain", w);
        benchsupport::print_measure(level ? "read, gzip 6" : "read, plain", r);
    }
    // Runs as a separate process, so its time includes program start, unlike the reads above.
    benchsupport::measure lint = benchsupport::run_measured({"xmllint", "--noout", plain}, "/dev/null");
    if (!lint.ok) {
        fprintf(stderr, "xmllint failed\n");
        return 1;
    }
    benchsupport::print_measure("xmllint --noout on the plain file", lint);
    return 0;
}
