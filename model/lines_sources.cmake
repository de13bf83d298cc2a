# Line geometry: cut leads, the tool offset, splicing and walking, crossings,
# smoothing, notches, corners, size-code marks, trimming, closing and pair
# self-nesting.  The files hold both builds' code and say which member is
# whose.
list(APPEND QUENDAL_MODEL_SOURCES
  polyline_leads.cpp
  polyline_crossings.cpp)
list(APPEND QUENDAL_MODEL_MAIN_SOURCES
  polyline_marks.cpp
  polyline_trim.cpp
  polyline_nest.cpp)
