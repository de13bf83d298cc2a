// Members of VPolyline, included inside its class body: text along a curve, helical paths, hatching, fill
// patterns, cutting dashes and the five-axis tool path.
// No include guard: this file is part of one class definition.
