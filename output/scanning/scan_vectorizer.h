// The vectorizer the scan hands its image to: (filter radius, width in
// bytes, rows, bits per pixel, image rows top-down, resolution in dots per
// inch, filter distance in mm) -> the list of closed contours (point3d_array)
// in millimetres, owned by the vectorizer until its next call.  The program
// sets it to vectorize_image (scan_vectorizer_default.cpp); tests put a
// stand-in here.  Null: no vectorizer, the scan gives no lines.
#ifndef QUENDAL_OUTPUT_SCAN_VECTORIZER_H
#define QUENDAL_OUTPUT_SCAN_VECTORIZER_H

#include "containers.h"

typedef col_list *(*scan_vectorizer_fn)(int filter, int width, int rows, int bits, const unsigned char *image,
                                        double resolution, double filter_distance);
extern scan_vectorizer_fn scan_vectorizer;

#endif
