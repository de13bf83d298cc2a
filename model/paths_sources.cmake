# Text along a curve, helical paths, hatching, fill patterns, cutting dashes
# and the five-axis tool path: operations of the main program only.
list(APPEND QUENDAL_MODEL_MAIN_SOURCES
  polyline_text_path.cpp
  polyline_hatch.cpp
  polyline_five_axis.cpp)
