// The object the shared precompiled header is built with
// (cmake/PrecompiledHeaders.cmake).
