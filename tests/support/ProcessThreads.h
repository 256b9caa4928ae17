#pragma once
// The number of threads this process has now, read from /proc: tests that check a component
// starts no thread, or joins the ones it started.

namespace OrvalisSDK {
namespace TestSupport {

int CountProcessThreads();

}  // namespace TestSupport
}  // namespace OrvalisSDK
