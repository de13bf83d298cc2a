// The vectorizer a scan uses in the program: the image vectorizer.
#include "scan_vectorizer.h"

#include "vectorizer.h"

scan_vectorizer_fn scan_vectorizer = vectorize_image;
