# Builds the dispersion model from its release archive; run by the target `aermod_model`
# (see QvAermod.cmake) as: cmake -DZIP=<archive> -DWORK=<folder> -DOUT=<executable>
# -DFC=<gfortran> -P QvAermodBuild.cmake

# Compile order: modules first, then the rest in the order the release builds them.
set(QV_AERMOD_UNITS
  modules grsm aermod setup coset soset reset meset ouset inpsum metext iblval siggrid
  tempgrid windgrid calc1 calc2 prise arise prime sigmas pitarea uninam output evset evcalc
  evoutput rline bline)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/src" "${WORK}/obj")
# cmake -E tar reads zip archives, so no unzip program is needed.
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${ZIP}"
                WORKING_DIRECTORY "${WORK}/src" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Cannot unzip ${ZIP}")
endif()
file(GLOB_RECURSE found "${WORK}/src/*modules.f")
if(NOT found)
  message(FATAL_ERROR "${ZIP} holds no modules.f")
endif()
list(GET found 0 first)
get_filename_component(srcdir "${first}" DIRECTORY)
set(objects "")
foreach(unit ${QV_AERMOD_UNITS})
  message(STATUS "gfortran ${unit}.f")
  # Objects and .mod files in one folder: later units USE the modules compiled first.
  execute_process(COMMAND "${FC}" -c -O2 "${srcdir}/${unit}.f" -o "${unit}.o"
                  WORKING_DIRECTORY "${WORK}/obj" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gfortran failed on ${unit}.f")
  endif()
  list(APPEND objects "${unit}.o")
endforeach()
execute_process(COMMAND "${FC}" -O2 -o "${OUT}" ${objects}
                WORKING_DIRECTORY "${WORK}/obj" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Linking ${OUT} failed")
endif()
