# The CAM part, the operations on the current part and grading: main
# program classes only.
list(APPEND QUENDAL_MODEL_MAIN_SOURCES
  cam_part.cpp
  current_part_ops.cpp
  grading.cpp)
