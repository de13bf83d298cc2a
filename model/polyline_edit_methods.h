// Members of VPolyline, included inside its class body: cut leads, tool offset, splicing, walking, crossings,
// smoothing, notches, corners, size-code marks, trimming, closing and pair
// nesting.
// No include guard: this file is part of one class definition.
