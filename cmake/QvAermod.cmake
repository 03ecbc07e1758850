# The dispersion model, built from its public Fortran release, so that tests can prove
# that the source records the program writes are read by the model itself.
#
# Defines the target `aermod_model` and the variable QV_AERMOD_EXE (the executable's path).
# The model is required wherever the tests are built, so a missing compiler or release
# archive stops the configure step.

get_filename_component(qv_default_zip "${CMAKE_SOURCE_DIR}/../shared/models/aermod_24142.zip" ABSOLUTE)
set(QV_AERMOD_ZIP "${qv_default_zip}" CACHE FILEPATH
    "The dispersion model's public release (Fortran source) that the model tests build")
find_program(QV_GFORTRAN gfortran)
if(NOT QV_GFORTRAN)
  message(FATAL_ERROR "The dispersion-model tests need gfortran to build the model: "
          "install the Debian package gfortran (scripts/deps.sh does), or build without tests "
          "(-DQV_BUILD_TESTS=OFF).")
endif()
if(NOT EXISTS "${QV_AERMOD_ZIP}")
  message(FATAL_ERROR "The dispersion-model tests need the model's release archive at "
          "${QV_AERMOD_ZIP} (shared/models/ beside the checkout); set QV_AERMOD_ZIP to "
          "another path, or build without tests (-DQV_BUILD_TESTS=OFF).")
endif()

# The release the tests' expectations were made with.
set(qv_aermod_sha256 72965f60b8ee5a43a2668ef648afd9057abe3023a8738f9ab37679217fdc5940)
file(SHA256 "${QV_AERMOD_ZIP}" qv_found_sha256)
if(NOT qv_found_sha256 STREQUAL qv_aermod_sha256)
  message(FATAL_ERROR "${QV_AERMOD_ZIP} is not the model release the tests expect "
          "(version 24142, SHA-256 ${qv_aermod_sha256}).")
endif()

set(qv_aermod_build_script "${CMAKE_CURRENT_LIST_DIR}/QvAermodBuild.cmake")
set(QV_AERMOD_EXE "${CMAKE_BINARY_DIR}/aermod/aermod")
# Rebuilt only when the archive or the build script changes: the compile takes minutes.
add_custom_command(
  OUTPUT "${QV_AERMOD_EXE}"
  COMMAND "${CMAKE_COMMAND}" -DZIP=${QV_AERMOD_ZIP} -DWORK=${CMAKE_BINARY_DIR}/aermod/build
          -DOUT=${QV_AERMOD_EXE} -DFC=${QV_GFORTRAN} -P "${qv_aermod_build_script}"
  DEPENDS "${QV_AERMOD_ZIP}" "${qv_aermod_build_script}"
  COMMENT "Building the dispersion model from ${QV_AERMOD_ZIP}"
  USES_TERMINAL
  VERBATIM)
add_custom_target(aermod_model DEPENDS "${QV_AERMOD_EXE}")
