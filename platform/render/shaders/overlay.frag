in vec2 vLocal;
in vec2 vUv;
in vec4 vColor;
in float vFill;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    if (vFill < 1.0) {
        // Angle from the top, clockwise, in turns.
        float turn = atan(vLocal.x, vLocal.y) / 6.28318530718;
        if (turn < 0.0) turn += 1.0;
        if (turn > vFill) discard;
    }
    fragColor = texture(uTexture, vec2(vUv.x, 1.0 - vUv.y)) * vColor;
}
