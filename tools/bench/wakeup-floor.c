// What wake-ups alone cost on this machine: threads that do nothing but sleep and wake at
// given rates, like an idle app's timer, message and audio threads. Prints the CPU time of
// the process (user + system) over the run as a share of one core, and the wake-ups per
// second, to compare with the idle app's figures (tools/idle-cpu.sh).
//
//   gcc -O2 -pthread tools/bench/wakeup-floor.c -o /tmp/wakeup-floor
//   /tmp/wakeup-floor SECONDS RATE [RATE ...]    # one thread per rate, wake-ups per second
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

static double seconds;

static void* wake(void* arg) {
  const double rate = *(const double*)arg;
  const long period = (long)(1e9 / rate);
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  const long wakes = (long)(seconds * rate);
  for (long i = 0; i < wakes; ++i) {
    next.tv_nsec += period;
    while (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
  }
  return NULL;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s SECONDS RATE [RATE ...]\n", argv[0]);
    return 2;
  }
  seconds = atof(argv[1]);
  const int count = argc - 2;
  double rates[64];
  pthread_t threads[64];
  double total = 0.0;
  for (int i = 0; i < count && i < 64; ++i) {
    rates[i] = atof(argv[i + 2]);
    total += rates[i];
    pthread_create(&threads[i], NULL, wake, &rates[i]);
  }
  for (int i = 0; i < count && i < 64; ++i)
    pthread_join(threads[i], NULL);
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  const double cpu = (double)usage.ru_utime.tv_sec + 1e-6 * (double)usage.ru_utime.tv_usec +
                     (double)usage.ru_stime.tv_sec + 1e-6 * (double)usage.ru_stime.tv_usec;
  printf("%.0f wake-ups/s: %.2f %% of one core (%.1f us per wake-up)\n", total,
         100.0 * cpu / seconds, 1e6 * cpu / (seconds * total));
  return 0;
}
