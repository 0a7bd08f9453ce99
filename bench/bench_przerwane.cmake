set(BENCH_DEPS dravolen_server)
