// Grey image files for the vectorizer: binary PGM ("P5", 8 bits), plain or
// gzip-compressed, read and turned into new parts of the current model.
#ifndef QUENDAL_OUTPUT_IMAGE_FILE_H
#define QUENDAL_OUTPUT_IMAGE_FILE_H

#include <string>
#include <vector>

#include "image_buffer.h"

// The largest width or height read from a file.
const int max_image_side = 60000;

// Reads a binary PGM file ("P5" or "p5" on the first line; then, after
// lines beginning with "#", "width height" and the maximum grey value 255;
// then width x height pixel bytes), plain or gzip-compressed.  False, with
// nothing read, for a file that cannot be opened (the system's error text
// goes to standard error), another format, a size of 0 or above
// max_image_side, another maximum value or too few pixel bytes.
bool read_pgm_image(const char *path, int &width, int &height, image_bytes &pixels);

// Reads the PGM file, vectorizes it at dpi with filter radius r and the
// preference vect_filter_dist, and makes new parts of the contours (holes
// detected when asked, of the fixed radius in mm when that is >= 0); each
// new part is sorted for cutting and gets its button, the first one is
// selected.  Failures show "Error loading image file !", "Error: Vectorized
// 0 lines !" or "Error: Cannot close any of the vectorized lines !" and
// change nothing.  The number of new parts.
int vectorize_image_file(const char *path, double dpi, bool detect_holes, double fixed_radius, int r);

#endif
