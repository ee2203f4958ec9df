# Run after asn1c 0.9.28 on the generated type files (cmake -DDIR=<folder> -P fix_generated.cmake).
#
# Each type built on a runtime primitive copies the primitive's operations into its own
# descriptor before every use ("inherit"). Two faults follow:
# - the copy includes the constraint checker, so after the first decode or encode a type's
#   own constraint (a range, a size) is replaced by the primitive's, which accepts anything;
# - the copy writes shared descriptors on every call, from every thread that decodes.
# The fix keeps each type's own checker and makes the copy a one-time step, its guard field
# written last; users run every type once before they share the types between threads.
file(GLOB files ${DIR}/ASN1*.c)
foreach(f IN LISTS files)
  file(READ ${f} text)
  set(head "_inherit_TYPE_descriptor\\(asn_TYPE_descriptor_t \\*td\\) {\n")
  if(text MATCHES "${head}")
    string(REGEX REPLACE
      "(${head})(\ttd->free_struct    = (asn_DEF_[A-Za-z0-9_]+)\\.free_struct;\n)([^}]*)\ttd->check_constraints = [^\n]*\n([^}]*)}"
      "\\1\tif(td->free_struct == \\3.free_struct) return;\n\\4\\5\\2}" fixed "${text}")
    if(fixed STREQUAL text)
      message(FATAL_ERROR "fix_generated: unexpected descriptor copy in ${f}")
    endif()
    file(WRITE ${f} "${fixed}")
  endif()
endforeach()
