// The device's Ed25519 key pair and signatures, on the browser's WebCrypto (platform/net/
// WebCryptoSigner.cpp asks; its Poll takes the answers). Each answer waits under its request's
// id: a key pair as the hex of its private seed followed by its public key's, a signature as hex,
// and '' when the browser could not (no WebCrypto outside a secure context, no Ed25519 in an old
// browser).
(function () {
  var answers = {};
  // PKCS #8 of an Ed25519 private key: a fixed header, then its 32-byte seed.
  var PKCS8_HEADER = '302e020100300506032b657004220420';
  var ED25519 = {name: 'Ed25519'};

  function hex(buffer) {
    return Array.prototype.map.call(new Uint8Array(buffer), function (b) {
      return ('0' + b.toString(16)).slice(-2);
    }).join('');
  }

  function bytes(text) {
    var out = new Uint8Array(text.length / 2);
    for (var i = 0; i < out.length; ++i) out[i] = parseInt(text.substr(2 * i, 2), 16);
    return out;
  }

  function answer(id, promise) {
    promise.then(function (text) { answers[id] = text; },
                 function () { answers[id] = ''; });
  }

  Module.orbitKeys = {
    make: function (id) {
      answer(id, Promise.resolve().then(function () {
        return crypto.subtle.generateKey(ED25519, true, ['sign', 'verify']);
      }).then(function (pair) {
        return Promise.all([crypto.subtle.exportKey('pkcs8', pair.privateKey),
                            crypto.subtle.exportKey('raw', pair.publicKey)]);
      }).then(function (keys) {
        return hex(keys[0]).slice(-64) + hex(keys[1]);
      }));
    },
    sign: function (id, privateKey, message) {
      answer(id, Promise.resolve().then(function () {
        return crypto.subtle.importKey('pkcs8', bytes(PKCS8_HEADER + privateKey), ED25519,
                                       false, ['sign']);
      }).then(function (key) {
        return crypto.subtle.sign(ED25519, key, new TextEncoder().encode(message));
      }).then(hex));
    },
    // The answer's length, or -1 while it has not come.
    length: function (id) {
      return id in answers ? answers[id].length : -1;
    },
    take: function (id) {
      var text = answers[id];
      delete answers[id];
      return text;
    },
  };
})();
