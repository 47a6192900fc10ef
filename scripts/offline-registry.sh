# Sourced by the scripts that build crates against Debian's packaged crates: the cargo config
# that takes every crates.io dependency from Debian's registry, offline.
registry=/usr/share/cargo/registry

# write_offline_config DIR: DIR/.cargo/config.toml, which serves every crate built below DIR.
write_offline_config() {
  mkdir -p "$1/.cargo"
  cat >"$1/.cargo/config.toml" <<CONFIG
[source.crates-io]
replace-with = "debian"

[source.debian]
directory = "$registry"

[net]
offline = true
CONFIG
}
