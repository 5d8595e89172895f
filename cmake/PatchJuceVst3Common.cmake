# JUCE 7.0.5's VST3 wrapper allocates on the host's audio thread: on every process call,
# ClientBufferMapperData::setUpInputChannels (juce_VST3Common.h) copies each input bus's
# channel mapping, a std::vector with it (`const auto mapping = map[busIndex];`), so any
# plug-in with an input bus, ours with its sidechain, allocates and frees once per block.
# The wrapper includes that header with angle brackets; a copy of the installed header that
# takes the mapping by reference, on an include directory searched first, mends it for the
# VST3 wrapper alone (JUCE's own hosting code includes the header by a relative path).
# The copy is made from the installed JUCE at configure time and made again when that
# header changes. Should the line be gone from 7.0.5, configuring stops rather than let the
# mend fall away unnoticed.
function(tavro_mend_vst3_input_mapping target)
  set(header juce_audio_processors/format_types/juce_VST3Common.h)
  set(installed "${JUCE_MODULES_DIR}/${header}")
  set(patched_root "${CMAKE_BINARY_DIR}/juce_patched")
  set(copying_line "const auto mapping = map[busIndex];")
  set(referring_line "const auto& mapping = map[busIndex];")

  if(NOT EXISTS "${installed}")
    message(FATAL_ERROR "JUCE ${JUCE_VERSION}: ${installed} is missing; the VST3 wrapper cannot be checked "
                        "for the per-block allocation in its input-bus mapping.")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${installed}")

  file(READ "${installed}" source)
  string(FIND "${source}" "${copying_line}" found)
  if(found EQUAL -1)
    if(JUCE_VERSION VERSION_EQUAL 7.0.5)
      message(FATAL_ERROR
        "JUCE 7.0.5's ${installed} no longer contains the line\n  ${copying_line}\n"
        "that cmake/PatchJuceVst3Common.cmake rewrites to stop the VST3 wrapper allocating in every "
        "process call. Check ClientBufferMapperData::setUpInputChannels in that header: if it still "
        "copies the mapping, update the rule to the new text; if it no longer does, drop the rule.")
    endif()
    message(STATUS "JUCE ${JUCE_VERSION}: juce_VST3Common.h has no `${copying_line}`; "
                   "the VST3 wrapper is built from the installed header")
    file(REMOVE_RECURSE "${patched_root}")
    return()
  endif()

  string(REPLACE "${copying_line}" "${referring_line}" source "${source}")
  # file(READ) drops the carriage returns of Debian's CRLF header; put them back so the copy
  # differs from the installed header in that one line alone.
  file(READ "${installed}" opening LIMIT 4096 HEX)
  if(opening MATCHES "^(..)*0d0a")
    string(REPLACE "\n" "\r\n" source "${source}")
  endif()
  # Rewritten only when its text changes, so a reconfigure does not rebuild the wrapper.
  set(staged "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/juce_VST3Common.h.patched")
  file(WRITE "${staged}" "${source}")
  get_filename_component(patched_dir "${patched_root}/${header}" DIRECTORY)
  file(MAKE_DIRECTORY "${patched_dir}")
  file(COPY_FILE "${staged}" "${patched_root}/${header}" ONLY_IF_DIFFERENT)
  target_include_directories(${target} BEFORE PRIVATE "${patched_root}")
  message(STATUS "JUCE ${JUCE_VERSION}: the VST3 wrapper takes its input mapping by reference (${patched_root})")
endfunction()
