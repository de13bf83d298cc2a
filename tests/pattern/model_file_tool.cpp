// A small program built once per model build: "write FILE" writes the
// sample model, "read FILE" prints the description of the model read.  The
// tests run the importer build's copy to cross files between the builds.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "sample_model.h"

int main(int argc, char **argv)
{
    setlocale(LC_NUMERIC, "C");
    if (argc != 3 || (strcmp(argv[1], "write") && strcmp(argv[1], "read"))) {
        fprintf(stderr, "usage: %s write|read FILE\n", argv[0]);
        return 2;
    }
    if (!strcmp(argv[1], "write")) {
        col_list all(0);
        VModel *model = sample::build(all);
        bool ok = sample::write_file(argv[2], all);
        sample::delete_model(model);
        return ok ? 0 : 1;
    }
    col_list read_objects(0);
    VModel *model = sample::read_file(argv[2], read_objects);
    std::cout << sample::describe(model);
    return model ? 0 : 1;
}
