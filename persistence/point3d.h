// The point type of the whole suite: a point or vector of three doubles in
// millimetres.  The persistence library stores it as a "point3d" attribute;
// the geometry of the model builds on it.
#ifndef QUENDAL_POINT3D_H
#define QUENDAL_POINT3D_H

struct point3d {
    double x, y, z;
    point3d() : x(0), y(0), z(0) {}
    point3d(double px, double py, double pz = 0) : x(px), y(py), z(pz) {}
};

#endif
