/*
 * Discards every trace: nothing is opened, buffered or written here.
 */
#include "engine/QLLogFile.h"

QLLogFile::QLLogFile() : mlHandle(0), mlLines(0) {}
QLLogFile::~QLLogFile() {}
void QLLogFile::Flush() {}
void QLLogFile::LogLine(const char*) {}
