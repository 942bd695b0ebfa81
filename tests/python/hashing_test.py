"""util.hashing: MD5 digests of bytes and the 16-bit name ids derived from
them. hashlib is the reference for digests beyond the RFC 1321 suite."""

import hashlib

import pytest

from _extbridge import util

MD5 = util.hashing.MD5
IDCreator = util.hashing.IDCreator

RFC_1321_SUITE = [
    (b"", "d41d8cd98f00b204e9800998ecf8427e"),
    (b"a", "0cc175b9c0f1b6a831c399e269772661"),
    (b"abc", "900150983cd24fb0d6963f7d28e17f72"),
    (b"message digest", "f96b697d7cb7938d525a2f31aaf161d0"),
    (b"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"),
    (b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"),
    (b"1234567890" * 8, "57edf4a22be3c955ac49da2e2107b67a"),
]


@pytest.mark.parametrize("message, digest", RFC_1321_SUITE)
def test_md5_matches_the_rfc_suite(message, digest):
    assert MD5.hash(message).hex() == digest


@pytest.mark.parametrize("length", [55, 56, 63, 64, 65, 119, 120, 128, 1000, 70000])
def test_md5_across_block_boundaries(length):
    message = bytes((i * 7 + 3) & 0xFF for i in range(length))
    assert MD5.hash(message) == hashlib.md5(message).digest()


def test_md5_hashes_every_byte_including_zeros():
    assert MD5.hash(b"ab\0cd") == hashlib.md5(b"ab\0cd").digest()
    assert MD5.hash(b"\0") != MD5.hash(b"")


def expected_id(name):
    digest = hashlib.md5(name.encode()).digest()
    return (digest[14] << 8) | digest[15]


@pytest.mark.parametrize(
    "name, known",
    [("", 17022), ("abc", 0x7F72), ("Fill", None), ("Zone A", None), ("zone a", None),
     ("\u00e9t\u00e9", None), ("n" * 64, None), ("n" * 200, None)],
)
def test_create_id_is_the_last_two_digest_bytes_of_the_utf8_name(name, known):
    assert IDCreator.createId(name) == expected_id(name)
    if known is not None:
        assert IDCreator.createId(name) == known


def test_ids_keep_letter_case():
    assert IDCreator.createId("Zone") != IDCreator.createId("zone")


@pytest.mark.parametrize(
    "call",
    [lambda: MD5(), lambda: IDCreator(), lambda: MD5.hash("text"), lambda: IDCreator.createId(5)],
)
def test_wrong_calls_raise_type_error(call):
    with pytest.raises(TypeError):
        call()
