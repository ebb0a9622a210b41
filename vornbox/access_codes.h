// The installation's default access codes, which a fresh EE file starts with, from a file of the
// host: six decimal numbers of at most four digits (service, debug, configuration, fault,
// actuator-correction and EE-download levels, in this order), separated by white space.
#pragma once
#include <cstdint>
#include <string>

inline constexpr int kAccessCodeCount = 6;

// True with the six codes; false with a message that never repeats the file's contents.
bool readAccessCodes(const std::string& path, std::uint16_t (&codes)[kAccessCodeCount], std::string& error);
