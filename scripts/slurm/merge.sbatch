#!/bin/bash
# The merge of a sharded Vekora run, once every shard has succeeded:
#
#   jobid=$(sbatch --parsable --array=1-N scripts/slurm/shards.sbatch)
#   sbatch --dependency=afterok:${jobid%;*} scripts/slurm/merge.sbatch
#
# It checks that the partial files of OUT come from one study and are shards
# 1 .. N, each once and undamaged, and writes into OUT what the unsharded
# run writes: average.<type> (with sd.<type> and coverage.<type> when the
# shards ran with --sd, --coverage), or estimates.vek for targets. A missing,
# duplicated, foreign or damaged partial file is named and nothing is
# written.
#
# Memory: the merged sums, 12 bytes a pixel of the frame (26 with the
# spread of the images), and the images made from them, 3 bytes a pixel each.
#
# Adapt the #SBATCH lines to your cluster; OUT is the shards' output folder.
##SBATCH --partition=normal
#SBATCH --job-name=vekora-merge
#SBATCH --cpus-per-task=2
#SBATCH --mem=4G
#SBATCH --time=00:30:00
#SBATCH --output=vekora-merge-%j.log

set -euo pipefail

vekora=${VEKORA_CLI:-vekora-cli}
out=${VEKORA_OUT:-vekora-output}

exec "$vekora" merge -o "$out" --threads "${SLURM_CPUS_PER_TASK:-1}" "$out"
