# SPDX-License-Identifier: GPL-3.0-or-later
# Run at install time on Windows builds (install(SCRIPT), see Packaging.cmake): copies into the
# programs' folder every DLL that a program, module or Qt plugin of the installation imports and
# that lies in one of the build's library folders, and what those DLLs import in turn. A DLL that
# none of those folders holds is the system's (KERNEL32.dll, USER32.dll, ...) and is left out.
# The imports are read with objdump, so a cross build needs no Windows tool.
#
# The copies are stripped of their symbols (Debian's libstdc++-6.dll carries 20 MB of them).
#
# Set before: deploy_objdump and deploy_strip (the target's objdump and strip), deploy_dirs (the
# folders searched, in order), deploy_bindir (the programs' folder, relative to the
# installation's prefix).

cmake_policy(PUSH)
cmake_policy(SET CMP0057 NEW) # if(IN_LIST)

set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(bin "${root}/${deploy_bindir}")

# Every DLL of the library folders, by lower-case name; the first folder wins.
foreach(dir IN LISTS deploy_dirs)
  file(GLOB dlls "${dir}/*.dll")
  foreach(dll IN LISTS dlls)
    get_filename_component(name "${dll}" NAME)
    string(TOLOWER "${name}" key)
    if(NOT DEFINED "available_${key}")
      set("available_${key}" "${dll}")
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE pending "${root}/*.exe" "${root}/*.dll")
set(seen)
while(pending)
  list(POP_FRONT pending file)
  execute_process(COMMAND "${deploy_objdump}" -p "${file}" OUTPUT_VARIABLE dump
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${deploy_objdump} cannot read ${file}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
  foreach(import IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: " "" name "${import}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" key)
    if(key IN_LIST seen OR NOT DEFINED "available_${key}")
      continue()
    endif()
    list(APPEND seen "${key}")
    get_filename_component(found "${available_${key}}" NAME)
    if(NOT EXISTS "${bin}/${found}")
      file(INSTALL "${available_${key}}" DESTINATION "${bin}")
      execute_process(COMMAND "${deploy_strip}" --strip-unneeded "${bin}/${found}"
                      RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "${deploy_strip} cannot strip ${bin}/${found}")
      endif()
      list(APPEND pending "${bin}/${found}")
    endif()
  endforeach()
endwhile()

cmake_policy(POP)
