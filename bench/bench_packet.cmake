set(BENCH_DEPS dravolen_datasets)
