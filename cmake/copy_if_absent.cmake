# Copies SOURCE to TARGET only when TARGET does not exist, so that a file the
# user has changed is never replaced by a build.
if(NOT EXISTS "${TARGET}")
  file(COPY_FILE "${SOURCE}" "${TARGET}")
endif()
