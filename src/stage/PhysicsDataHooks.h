#pragma once
// The object read system's publish and withdraw hooks for object data
// packages: a package that begins with "DAT" and a zero byte reaches the
// physics data manager as a one-archive file package.
namespace FileRead {
struct Info;
}

namespace StagePhysicsData {
void publishDatPackage(const FileRead::Info& info);
void withdrawDatPackage(const FileRead::Info& info);
// Installs both hooks in the object read system.
void install();
}  // namespace StagePhysicsData
