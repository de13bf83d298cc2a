/*
 * Sets the replaceable file chooser pointer to choose_file at start.
 */
#include "output_prompts.h"

#include "prompts.h"

const char *(*output_choose_file)(const char *title, const char *pattern, bool open,
                                  const char *initial_name) = &choose_file;
