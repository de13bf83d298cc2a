# The points ezdxf reads of every model-space entity of DXF drawings, for
# comparison with our import: python3 ezdxf_points.py OUTPUT LIST, LIST
# naming one drawing a line.  Drawings are read four at a time.
#
# For each drawing:
#   drawing PATH
#   units FACTOR              millimetres per drawing unit ($INSUNITS; 0: none)
#   error TEXT                when ezdxf does not read it (nothing follows)
#   entity HANDLE TYPE CHAINS one per entity the import reads
#   chain TOL N x y z ...     its chains, in order; TOL is the import's chord
#                             tolerance (0 for straight chains)
#   skip HANDLE TYPE          an entity whose kind the import leaves out
#
# Curves are ezdxf's flattening (arcs of polylines and blocks included) to
# a quarter of the import's chord tolerance: the sagitta of the import's
# step of 6, 3, 0.5 or 0.1 degree for radii below 20, 200, 2000 and above
# (its last step up to a quarter longer).
# SPLINEs are their control points, which is what the import reads of them.
import math
import sys
from multiprocessing import Pool

import ezdxf
from ezdxf.math import ellipse_param_span

UNITS = {1: 25.4, 2: 304.8, 3: 1609344, 4: 1, 5: 10, 6: 1000, 7: 1000000, 8: 0.0000254, 9: 0.0254,
         10: 914.4, 11: 0.0000001, 12: 0.000001, 13: 0.001, 14: 100, 15: 10000, 16: 100000, 17: 1e12,
         18: 1.4959787e14, 19: 9.4605284e18, 20: 3.0856776e19}

# Kinds the import reads as chains; the others it leaves out (texts are
# outlined in a font only when asked; hatches, images, dimensions ... are
# not read).
READ = {"LINE", "POINT", "CIRCLE", "ARC", "ELLIPSE", "LWPOLYLINE", "POLYLINE", "SPLINE", "3DFACE", "SOLID",
        "XLINE", "RAY", "INSERT"}


def step(radius):
    degrees = 6.0 if radius < 20 else 3.0 if radius < 200 else 0.5 if radius < 2000 else 0.1
    return math.radians(degrees)


def chord(radius, scale):
    """The import's sagitta for a curve of this radius drawn at this scale:
    its last step, to the end point, may be a quarter longer than the rest."""
    r = radius / scale if scale > 0 else radius
    return scale * r * (1 - math.cos(1.25 * step(r) / 2))


def flat(entity, tolerance):
    distance = max(tolerance / 4, 1e-9)
    try:
        return list(entity.flattening(distance))
    except ZeroDivisionError:
        # ezdxf's flattening of an ellipse whose ends meet fails: a full
        # ellipse placed by a block reference keeps only a rounding of its
        # span (4e-13).  Its points at parameters as fine, over the whole
        # turn, stand in.
        a = entity.dxf.major_axis.magnitude
        span = ellipse_param_span(entity.dxf.start_param, entity.dxf.end_param)
        if span < 1e-5:
            span = math.tau
        h = 2 * math.acos(max(-1.0, 1 - distance / a))
        n = max(8, int(math.ceil(span / h)))
        start = entity.dxf.start_param
        return list(entity.vertices([start + span * k / n for k in range(n + 1)]))


class Chains:
    def __init__(self):
        self.out = []

    def add(self, tol, points):
        self.out.append((tol, [(p[0], p[1], p[2] if len(p) > 2 else 0.0) for p in points]))


def polyline_chain(e, scale):
    """LWPOLYLINE and 2D POLYLINE: their lines and arcs end to end."""
    if e.dxftype() == "POLYLINE" and (e.is_poly_face_mesh or e.is_polygon_mesh):
        return None
    points = []
    tol = 0.0
    if e.dxftype() == "POLYLINE" and e.is_3d_polyline:
        return 0.0, [v.dxf.location for v in e.vertices] + ([e.vertices[0].dxf.location] if e.is_closed else [])
    if e.dxftype() == "LWPOLYLINE":
        start = next(iter(e.vertices_in_wcs()), None)
    else:
        start = next((e.ocs().to_wcs(v.dxf.location) for v in e.vertices), None)
    for v in e.virtual_entities():
        t = v.dxftype()
        if t == "LINE":
            piece = [v.dxf.start, v.dxf.end]
        elif t == "ARC":
            r = v.dxf.radius
            c = chord(r, scale)
            tol = max(tol, c)
            piece = flat(v, c)
        else:
            return None
        # An arc of a negative bulge runs backwards.
        to = points[-1] if points else start
        if to is not None and (to - piece[0]).magnitude > (to - piece[-1]).magnitude:
            piece.reverse()
        points.extend(piece[1:] if points else piece)
    if not points:
        return None
    return tol, points


def read_entity(e, chains, scale):
    """Appends the chains of one entity; False when the import leaves it out."""
    t = e.dxftype()
    if t not in READ:
        return False
    if t == "LINE":
        chains.add(0.0, [e.dxf.start, e.dxf.end])
    elif t == "POINT":
        chains.add(0.0, [e.dxf.location])
    elif t in ("CIRCLE", "ARC"):
        if e.dxf.radius == 0:
            # No curve to flatten: the import keeps its centre.
            chains.add(0.0, [e.ocs().to_wcs(e.dxf.center)])
        else:
            c = chord(e.dxf.radius, scale)
            chains.add(c, flat(e, c))
    elif t == "ELLIPSE":
        if e.dxf.major_axis.magnitude == 0:
            chains.add(0.0, [e.dxf.center])
        else:
            c = chord(e.dxf.major_axis.magnitude, scale)
            chains.add(c, flat(e, c))
    elif t in ("LWPOLYLINE", "POLYLINE"):
        got = polyline_chain(e, scale)
        if got is None:
            return False
        chains.add(*got)
    elif t == "SPLINE":
        chains.add(0.0, list(e.control_points))
    elif t in ("3DFACE", "SOLID"):
        v = [e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2, e.dxf.get("vtx3", e.dxf.vtx2)]
        if t == "SOLID":
            v = [v[0], v[1], v[3], v[2]]
        chains.add(0.0, v + [v[0]])
    elif t in ("XLINE", "RAY"):
        chains.add(0.0, [e.dxf.start, e.dxf.start + e.dxf.unit_vector])
    elif t == "INSERT":
        # A nested reference's scales already hold the outer ones.
        inner = max(abs(e.dxf.get(k, 1.0)) for k in ("xscale", "yscale", "zscale"))
        for v in e.virtual_entities():
            read_entity(v, chains, inner)
    return True


def num(v):
    return repr(float(v))


def describe(path):
    lines = ["drawing " + path]
    try:
        doc = ezdxf.readfile(path)
    except Exception as ex:  # a drawing ezdxf does not read
        lines.append("error " + " ".join(str(ex).split()))
        return "\n".join(lines) + "\n"
    lines.append("units " + num(UNITS.get(doc.header.get("$INSUNITS", 0), 0)))
    for e in doc.modelspace():
        handle = e.dxf.get("handle", "-")
        chains = Chains()
        try:
            read = read_entity(e, chains, 1.0)
        except Exception as ex:
            lines.append("skip %s %s ezdxf: %s" % (handle, e.dxftype(), " ".join(str(ex).split())))
            continue
        if not read:
            lines.append("skip %s %s" % (handle, e.dxftype()))
            continue
        lines.append("entity %s %s %d" % (handle, e.dxftype(), len(chains.out)))
        for tol, points in chains.out:
            lines.append("chain %s %d %s" % (num(tol), len(points),
                                             " ".join("%s %s %s" % (num(p[0]), num(p[1]), num(p[2])) for p in points)))
    return "\n".join(lines) + "\n"


def main():
    with open(sys.argv[2], encoding="utf-8") as f:
        drawings = [line.rstrip("\n") for line in f if line.strip()]
    with Pool(4) as pool, open(sys.argv[1], "w", encoding="utf-8") as out:
        for text in pool.imap(describe, drawings, chunksize=4):
            out.write(text)


if __name__ == "__main__":
    main()
