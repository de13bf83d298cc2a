# Reads a DXF file with ezdxf, audits it and writes one line per finding to
# the output file (UTF-8): the audit's errors, the layer table, each block
# with its entities, and the model space entities.
import sys

import ezdxf


def num(v):
    return "%.6g" % v


def pt(p):
    return "(" + ",".join(num(c) for c in p) + ")"


def describe(e):
    t = e.dxftype()
    layer = e.dxf.get("layer", "")
    head = "%s layer=%s handle=%s color=%s" % (t, layer, e.dxf.get("handle", ""), e.dxf.get("color", 256))
    if t == "LINE":
        return head + " start=%s end=%s" % (pt(e.dxf.start), pt(e.dxf.end))
    if t == "POINT":
        return head + " at=%s" % pt(e.dxf.location)
    if t == "CIRCLE":
        return head + " centre=%s radius=%s" % (pt(e.dxf.center), num(e.dxf.radius))
    if t == "POLYLINE":
        vs = " ".join(pt(v.dxf.location) for v in e.vertices)
        return head + " closed=%d points=%s" % (1 if e.is_closed else 0, vs)
    if t == "TEXT":
        return head + " text=%s height=%s angle=%s at=%s" % (
            e.dxf.text, num(e.dxf.height), num(e.dxf.get("rotation", 0)), pt(e.dxf.insert))
    if t == "INSERT":
        return head + " name=%s at=%s" % (e.dxf.name, pt(e.dxf.insert))
    return head


doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
with open(sys.argv[2], "w", encoding="utf-8") as out:
    out.write("errors %d\n" % len(auditor.errors))
    for err in auditor.errors:
        out.write("error %s %s\n" % (err.code, err.message))
    out.write("layers %s\n" % ",".join(sorted(layer.dxf.name for layer in doc.layers if layer.dxf.name != "Defpoints")))
    for block in doc.blocks:
        if block.name.startswith("*"):
            continue
        out.write("block %s base=%s\n" % (block.name, pt(block.block.dxf.base_point)))
        for e in block:
            out.write("  %s\n" % describe(e))
    for e in doc.modelspace():
        out.write("entity %s\n" % describe(e))
