// The vectorizer a scan uses in the program.  Until the image vectorizer is
// part of the build there is none; with it, this becomes
//     #include "vectorizer.h"
//     scan_vectorizer_fn scan_vectorizer = vectorize_image;
#include "scan_vectorizer.h"

scan_vectorizer_fn scan_vectorizer = nullptr;
