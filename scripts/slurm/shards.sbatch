#!/bin/bash
# The shards of a sharded Vekora run: one task of a Slurm array job each.
# Submit as many tasks as shards, then the merge, which starts once every
# shard has succeeded:
#
#   jobid=$(sbatch --parsable --array=1-N scripts/slurm/shards.sbatch)
#   sbatch --dependency=afterok:${jobid%;*} scripts/slurm/merge.sbatch
#
# Adapt the #SBATCH lines to your cluster (a line that starts with "##" is
# off) and the settings below to your study. Every setting may also come
# from the environment sbatch is given (VEKORA_DATA=fish.vek sbatch ...).
# Task I runs
#   vekora-cli consensus DATA -o OUT --shard I/N
# which writes the unwarped images of specimens I, I + N, I + 2N, ... and
# OUT/partial-I-of-N.vkp; the merge adds the partial files into the average.
#
# Memory: a shard holds threads + 1 photographs at once, each with its
# unwarped image, and the sums of the average: about
#   (threads + 1) x 3 x (photograph pixels + frame pixels) + 12 x frame pixels
# bytes, and with --sd, --coverage or --covered-average another
#   (threads + 1 + 14) x frame pixels.
# A job that gets less is refused at its start with both figures
# ("Not enough memory for this run: it needs about ..."); give --mem that need
# and 500 MB more.
#
##SBATCH --partition=normal
#SBATCH --job-name=vekora-shard
#SBATCH --cpus-per-task=2
#SBATCH --mem=4G
#SBATCH --time=04:00:00
#SBATCH --output=vekora-shard-%A_%a.log

set -euo pipefail

vekora=${VEKORA_CLI:-vekora-cli}          # the program, with its folder unless on PATH
command=${VEKORA_COMMAND:-consensus}      # consensus, target or targets
data=${VEKORA_DATA:-study.vek}            # the landmark file (its photographs beside it)
target=${VEKORA_TARGET:-}                 # target: the target file; targets: the targets file
out=${VEKORA_OUT:-vekora-output}          # the output folder, shared by every shard and the merge
options=${VEKORA_OPTIONS:-}               # the same for every shard, e.g. "--sd --coverage --image-type jpg"
# N: the array's size, unless given (to run some shards again:
# VEKORA_SHARDS=64 sbatch --array=7,12 scripts/slurm/shards.sbatch)
shards=${VEKORA_SHARDS:-${SLURM_ARRAY_TASK_COUNT:?run this script as an array job: sbatch --array=1-N}}

args=("$command" "$data")
if [ -n "$target" ]; then
    args+=("$target")
fi
# shellcheck disable=SC2086 # the options are words
exec "$vekora" "${args[@]}" -o "$out" --shard "$SLURM_ARRAY_TASK_ID/$shards" \
    --threads "${SLURM_CPUS_PER_TASK:-1}" $options
