# The pattern model: parts and graded sizes, models and property tables,
# hides, size tables and the operations of a graded size.  Compiled into
# both model builds; the hide and the size table are main-program classes and
# compile to nothing in the importer build.
set(QUENDAL_PATTERN_SOURCES
  part.cpp
  model.cpp
  hide.cpp
  size_table.cpp
  scaled_part_ops.cpp)
