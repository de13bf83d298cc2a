# The pattern model: parts and graded sizes, models and property tables and
# the operations of a graded size in both builds; hides, size tables and the
# operations built on pair nesting in the main program only.
list(APPEND QUENDAL_MODEL_SOURCES
  part.cpp
  model.cpp
  scaled_part_ops.cpp)
list(APPEND QUENDAL_MODEL_MAIN_SOURCES
  hide.cpp
  size_table.cpp
  scaled_part_nesting.cpp)
