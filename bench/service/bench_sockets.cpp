// The sockets: how fast a server takes in what a peer sends (a flood past every message limit
// is read at the socket's pace, not a chunk per millisecond), and a send on loopback.
#include "SocketServer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

struct Counter {
  std::atomic<size_t> m_bytes{0};
  static void onReceive(char*, int i_length, void* i_context) {
    static_cast<Counter*>(i_context)->m_bytes += size_t(i_length);
  }
};

int connectTo(int i_port) {
  const int l_socket = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in l_address{};
  l_address.sin_family = AF_INET;
  l_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  l_address.sin_port = htons(uint16_t(i_port));
  connect(l_socket, reinterpret_cast<const sockaddr*>(&l_address), sizeof l_address);
  return l_socket;
}

// One MiB per iteration into a served connection, until the server has read it all.
void BM_ServerTakesInAFlood(benchmark::State& io_state) {
  Counter l_counter;
  SocketServer l_server("127.0.0.1", 0);
  l_server.setCallback(Counter::onReceive, &l_counter);
  l_server.start();
  const int l_client = connectTo(l_server.getBoundPort());
  const std::string l_chunk(1 << 20, 'x');
  size_t l_sent = 0;
  for (auto _ : io_state) {
    for (size_t l_done = 0; l_done < l_chunk.size();) {
      const ssize_t l_written = send(l_client, l_chunk.data() + l_done, l_chunk.size() - l_done, 0);
      if (l_written <= 0) break;
      l_done += size_t(l_written);
    }
    l_sent += l_chunk.size();
    while (l_counter.m_bytes < l_sent) std::this_thread::yield();
  }
  io_state.SetBytesProcessed(int64_t(l_sent));
  close(l_client);
}
BENCHMARK(BM_ServerTakesInAFlood)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The receive loop prints every chunk to standard output: the figures go to standard error.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!freopen("/dev/null", "w", stdout)) return 1;
  benchmark::ConsoleReporter l_reporter;
  l_reporter.SetOutputStream(&std::cerr);
  l_reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&l_reporter);
  benchmark::Shutdown();
  return 0;
}
