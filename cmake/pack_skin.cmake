# Packs the skin reproducibly: the same files give the same bytes, whatever
# their times, permissions or the order the file system lists them in.
#
#   cmake -DSKIN_SOURCE=dir [-DPICTURES=dir] -DSTAGING=dir -DOUTPUT=file.7z
#         [-DDEPFILE=file.d] -DSEVEN_ZIP=7zz -P pack_skin.cmake
#
# Every file below SKIN_SOURCE (except its own CMakeLists.txt and README.md)
# and below PICTURES (generated pictures, under their skin names) is copied
# into a fresh STAGING folder and packed with LZMA2 into OUTPUT. DEPFILE then
# lists what was packed, for the build tool.
cmake_minimum_required(VERSION 3.25)

foreach(required SKIN_SOURCE STAGING OUTPUT SEVEN_ZIP)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "pack_skin: ${required} is not given")
  endif()
endforeach()

set(file_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(folder_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

file(REMOVE_RECURSE "${STAGING}")
file(MAKE_DIRECTORY "${STAGING}")
set(packed "")
set(folders "")

# Copies the files of `root` (relative names in `names`) into the staging folder.
function(stage root names)
  foreach(name IN LISTS names)
    get_filename_component(sub "${name}" DIRECTORY)
    file(MAKE_DIRECTORY "${STAGING}/${sub}")
    file(COPY "${root}/${name}" DESTINATION "${STAGING}/${sub}" FILE_PERMISSIONS ${file_mode})
    list(APPEND packed "${root}/${name}")
  endforeach()
  set(packed "${packed}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE names RELATIVE "${SKIN_SOURCE}" "${SKIN_SOURCE}/*")
list(REMOVE_ITEM names CMakeLists.txt README.md)
stage("${SKIN_SOURCE}" "${names}")

if(PICTURES AND IS_DIRECTORY "${PICTURES}")
  file(GLOB_RECURSE names RELATIVE "${PICTURES}" "${PICTURES}/*")
  stage("${PICTURES}" "${names}")
  # A picture added or removed changes a folder's time: the package follows.
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${PICTURES}/*")
  set(folders "${PICTURES}")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${entry}")
      list(APPEND folders "${entry}")
    endif()
  endforeach()
endif()

# Folders get one mode, whatever the umask made of them.
file(GLOB_RECURSE staged_folders LIST_DIRECTORIES true "${STAGING}/*")
foreach(folder IN LISTS staged_folders)
  if(IS_DIRECTORY "${folder}")
    file(CHMOD "${folder}" PERMISSIONS ${folder_mode})
  endif()
endforeach()

# A fresh archive: 7zz adds to an existing one (deleted files would stay).
file(REMOVE "${OUTPUT}")
get_filename_component(output_folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_folder}")
if(packed)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8
            "${SEVEN_ZIP}" a -t7z -m0=lzma2 -mx=9 -mmt=1 -mtm=off -mtc=off -mta=off -mtr=off
            -bso0 -bsp0 "${OUTPUT}" .
    WORKING_DIRECTORY "${STAGING}"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT EXISTS "${OUTPUT}")
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "pack_skin: ${SEVEN_ZIP} failed (${result})")
  endif()
else()
  # No skin files yet: an empty resource, which the program reads as no package.
  file(WRITE "${OUTPUT}" "")
endif()

if(DEPFILE)
  set(lines "${OUTPUT}:")
  foreach(path IN LISTS packed folders)
    string(REPLACE " " "\\ " path "${path}")
    string(APPEND lines " \\\n  ${path}")
  endforeach()
  file(WRITE "${DEPFILE}" "${lines}\n")
endif()
