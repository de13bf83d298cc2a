// The image vectorizer: a grey image of pattern pieces (scanned or read
// from a PGM file) becomes closed contours in millimetres, from which new
// parts are made.
//
// The pipeline (vectorize_image): a grey threshold between the two main
// levels of the image, an optional mean filter, the image tripled in both
// directions, the dark pixels that touch light ones marked, chains of
// marked pixels followed and simplified, open chains joined end to end,
// closed contours kept and scaled to millimetres with the scanner
// calibration.
//
// Images: w x h pixels, one byte per pixel, rows top first, no gap between
// rows; bits per pixel give N = 2^bits grey levels (1 to 8); dark is a low
// value.  Every step works on plain buffers and runs without a display.
#ifndef QUENDAL_OUTPUT_VECTORIZER_H
#define QUENDAL_OUTPUT_VECTORIZER_H

#include <cstddef>
#include <vector>

#include "image_buffer.h"

#include "containers.h"
#include "geometry.h"

// Whole pipeline.  r: noise filter radius in pixels (0: no filter); dpi:
// resolution of the image in dots per inch; filter_distance: simplification
// distance in mm (0.2 when not above 0).  The result is a list of
// point3d_array contours (x, y in mm, y upwards, z 0), each closed (ends
// within 0.8 mm) with at least 4 points.  The list and its contours belong
// to the vectorizer: they stay valid until the next vectorization, which
// frees them; callers copy what they keep or take contours out of the list
// (and then own them).  The image is not changed.  An image that cannot be
// vectorized (no pixels, more than 8 bits, resolution not above 0, too large
// for memory) gives an empty list and a log line.
col_list *vectorize_image(int r, int w, int h, int bits, const unsigned char *image, double dpi,
                          double filter_distance);

// The grey threshold between the two highest peaks of the smoothed
// histogram: (d + e) / 2, with e = -1 when the image has a single peak.
int histogram_threshold(int w, int h, int bits, const unsigned char *image);

// Mean filter of radius r: a new image filled with N / 2 in which every
// pixel at least r from each side is the rounded mean of the
// (2r + 1) x (2r + 1) square centred on it.
image_bytes box_filter(int r, int w, int h, int bits, const unsigned char *image);

// The image tripled in both directions (3w x 3h) by linear interpolation.
// The two rows after the last source row are left 0: the marking margin
// keeps every later step away from them.
image_bytes upsample_x3(int w, int h, const unsigned char *image);

// The boundary marking of an upsampled image U (W x H): a new image filled
// with N / 2 in which every pixel with margin <= x <= W - margin and
// margin <= y <= H - margin is N - 1 when it is darker than threshold and a
// 4-neighbour is not, else 2g / 3.
image_bytes mark_boundary(int W, int H, int bits, const unsigned char *upsampled, int threshold,
                                         int margin);

// The marking of the upsampled source image, computed row by row without
// keeping the upsampled image: equal to
// mark_boundary(3w, 3h, bits, upsample_x3(w, h, image), threshold, margin).
image_bytes mark_upsampled_boundary(int w, int h, int bits, const unsigned char *image,
                                                   int threshold, int margin);

// Follows every chain of marked pixels (value N - 1) inside the margin, row
// by row, consuming them in the marked image.  Chains of more than one point
// (in pixels) make up the list, which the function keeps: each call frees
// the contours of the previous one and empties it.  D is the resolution of
// the marked image (dots per inch), filter_distance the simplification
// distance in mm.
col_list *trace_contours(int W, int H, int bits, double D, unsigned char *marked, int margin,
                         double filter_distance);

// Follows one chain from (x, y), consuming its pixels, and simplifies it
// with the filter distance (mm, 0.2 when not above 0) at resolution D.  A
// new point3d_array in pixels (array new; the caller owns it).  A chain of
// any length is kept whole.
point3d_array *trace_chain(int x, int y, int W, int H, int bits, double D, unsigned char *marked,
                           double filter_distance);

// Keeps the closed contours of the list (pixels at resolution D): contours
// closed by themselves, then open ones joined end to end within 0.8 mm;
// what stays open, and closed contours of fewer than 4 points, are deleted.
// More than 256 open contours: one log line and none of them is joined.
void join_scanned_lines(col_list *contours, double D);

// Frees the contours of the list and empties it.
void free_contours(col_list *contours);

#endif
