# The CAM model document, the undo snapshots, and the reading, merging,
# checking and repair of model documents: main program only.
list(APPEND QUENDAL_MODEL_MAIN_SOURCES
  cam_model.cpp
  undo.cpp
  model_io.cpp)
