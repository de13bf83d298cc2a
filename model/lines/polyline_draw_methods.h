// Members of VPolyline, included inside its class body: how a line draws
// itself.  The three OpenGL forms draw on the current GL context in the
// line's own coordinates (millimetres), inside the caller's projection; the
// GDK form draws a pixel preview into a drawable.  None of them changes the
// line.  Only the main program draws: the definitions live with the shell
// (app/canvas/polyline_draw.cpp), the importer programs have none of this.
// No include guard: this file is part of one class definition.

#ifndef QUENDAL_IMPORTER_BUILD

// The plain view: the outline in the layer colour (alpha 0.8 with a tool,
// 0.8/3 without), a translucent fill of a closed line when fill is set, a
// cross for a single point and the circle of an alignment mark.  An
// invisible line draws nothing.
void draw(bool fill) const;
// The editing view: the vertices as points (the start point larger) and a
// wide translucent polyline; selected picks the colours of a selected (aux)
// line.  An invisible line draws nothing.
void drawEdit(bool selected) const;
// The CAM decorations: the tool-compensation side, the vertical-angle ticks
// at both ends and the direction arrow on the first segment.  Nothing for an
// invisible line or one of fewer than two points.
void drawCAM() const;
// A pixel preview through the transform: a filled polygon for a closed
// line, a polyline for an open one, in the half-intensity layer colour,
// whatever the visible flag.
void drawGdk(struct _GdkDrawable *drawable, const matrix4 &transform) const;

#endif
