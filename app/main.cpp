// korvel: the pattern design, grading and cutting program.
#include "startup.h"

int main(int argc, char **argv)
{
    return korvel_main(argc, argv);
}
